/*
 * Runs the program interface on POSIX by passing the environment, streams, host name and clock to
 * thin system calls. The two session questions return an error, since false or an empty list would
 * read as a real answer.
 */
#include "posix/posix_program.h"

#include <unistd.h>

#include <ctime>

#include "posix/system.h"

namespace trampoline::posix {

std::optional<std::string> processEnvironment::get(std::string_view name) {
  return environmentValue(name);
}

std::string posixProgram::openable(const std::string& path) {
  std::string native = path;
  // Only backslashes change: C:\a\b becomes C:/a/b, its drive letter kept.
  for (char& c : native) c = c == '\\' ? '/' : c;
  return native;
}

result<std::string> posixProgram::readInput(size_t limit) {
  return readUpTo(STDIN_FILENO, limit);
}

maybeError posixProgram::writeOutput(std::string_view text) {
  return writeAll(STDOUT_FILENO, text);
}

void posixProgram::writeError(std::string_view text) {
  writeAll(STDERR_FILENO, text);
}

std::string posixProgram::hostName() {
  char name[256] = {};
  // The last byte of the zeroed buffer is held back, so a truncated name still ends in NUL.
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

int64_t posixProgram::secondsSinceEpoch() {
  return static_cast<int64_t>(time(nullptr));
}

result<bool> posixProgram::sessionHoldsName(std::string_view) {
  return error{"this system has no Windows logon sessions"};
}

result<std::vector<std::string>> posixProgram::sessionProgramsNamed(std::string_view) {
  return error{"this system has no Windows logon sessions"};
}

}  // namespace trampoline::posix
