#include "child/command_line.h"

#include "base/blank.h"
#include "text/format.h"

namespace trampoline {
namespace {

bool holdsBlank(std::u16string_view text) {
  return text.find_first_of(u" \t") != std::u16string_view::npos;
}

// Argument 0 knows no escapes, as the documented rules say of the program name: it is
// quoted up to the next quote, or runs to a blank.
size_t splitProgramName(std::u16string_view line, std::u16string& name) {
  size_t at = 0;
  if (line[0] == u'"') {
    const size_t close = line.find(u'"', 1);
    const size_t end = close == std::u16string_view::npos ? line.size() : close;
    name.assign(line.substr(1, end - 1));
    at = close == std::u16string_view::npos ? line.size() : close + 1;
  } else {
    while (at < line.size() && !isBlank(line[at])) ++at;
    name.assign(line.substr(0, at));
  }
  return at;
}

// One argument after argument 0, from `at` to the blank that ends it (or the line's end).
// Backslashes count only before a double quote, 2n giving n and a quote that opens or
// closes, 2n+1 giving n and a literal quote, as the documented rules say.
size_t splitArgument(std::u16string_view line, size_t at, std::u16string& argument) {
  bool quoted = false;
  size_t backslashes = 0;
  for (; at < line.size(); ++at) {
    const char16_t unit = line[at];
    if (unit == u'\\') {
      ++backslashes;
      continue;
    }
    if (unit == u'"') {
      argument.append(backslashes / 2, u'\\');
      if (backslashes % 2 == 1) {
        argument.push_back(u'"');
      } else if (quoted && at + 1 < line.size() && line[at + 1] == u'"') {
        argument.push_back(u'"');
        ++at;
        quoted = false;
      } else {
        quoted = !quoted;
      }
      backslashes = 0;
      continue;
    }
    argument.append(backslashes, u'\\');
    backslashes = 0;
    if (!quoted && isBlank(unit)) break;
    argument.push_back(unit);
  }
  argument.append(backslashes, u'\\');
  return at;
}

}  // namespace

std::vector<std::u16string> splitCommandLine(std::u16string_view commandLine) {
  std::vector<std::u16string> arguments;
  if (commandLine.empty()) return arguments;
  size_t at = splitProgramName(commandLine, arguments.emplace_back());
  for (;;) {
    while (at < commandLine.size() && isBlank(commandLine[at])) ++at;
    if (at == commandLine.size()) break;
    at = splitArgument(commandLine, at, arguments.emplace_back());
  }
  return arguments;
}

result<std::u16string> childCommandLine(std::u16string_view own, std::u16string_view ownPath) {
  // The line passes on whole, argument 0 as written: every reader, whatever its rules for
  // argument 0 (a C runtime's differ from the system's), reads what it read from the parent.
  // Only a line that names no argument 0 gets one, from the trampoline's own path.
  std::u16string line(own);
  if (own.find_first_not_of(u" \t") == std::u16string_view::npos) {
    const bool as_it_is = !ownPath.empty() && !holdsBlank(ownPath);
    line = as_it_is ? std::u16string(ownPath) : u'"' + std::u16string(ownPath) + u'"';
  }
  if (line.size() > maxCommandLineUnits) {
    return error{
        formatMessage("its command line would be %d characters, more than the %d that "
                      "Windows can pass on",
                      {line.size(), maxCommandLineUnits})};
  }
  return line;
}

std::vector<std::string> argumentsAfterTheFirst(std::u16string_view commandLine,
                                                environmentText& text) {
  std::vector<std::string> arguments;
  const std::vector<std::u16string> all = splitCommandLine(commandLine);
  for (size_t i = 1; i < all.size(); ++i) arguments.push_back(text.utf8Of(all[i]));
  return arguments;
}

}  // namespace trampoline
