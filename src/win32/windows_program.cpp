/*
 * Gives a command-line program its Windows surroundings: standard streams, host name, clock,
 * arguments, and the mutexes and programs of its own session. The methods are thin steps over
 * Win32 calls or helpers, with names turned between UTF-8 and UTF-16 on the way. A failed session
 * query comes back as an error, distinct from a "no", while a failed host name lookup is just an
 * empty string.
 */
#include "win32/windows_program.h"

#include <windows.h>

#include "child/command_line.h"
#include "win32/handle.h"
#include "win32/process_list.h"
#include "win32/standard_stream.h"
#include "win32/system_message.h"
#include "win32/utf16.h"

namespace trampoline::win32 {

result<std::string> windowsProgram::readInput(size_t limit) {
  return readStandardInput(limit);
}

maybeError windowsProgram::writeOutput(std::string_view text) {
  return writeWholeStandardStream(STD_OUTPUT_HANDLE, text);
}

void windowsProgram::writeError(std::string_view text) {
  writeStandardStream(STD_ERROR_HANDLE, text);
}

std::string windowsProgram::hostName() {
  wchar_t name[256];
  DWORD size = 256;
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return std::string();
  // On success size has become the length without the terminating null.
  return toUtf8(std::wstring_view(name, size));
}

int64_t windowsProgram::secondsSinceEpoch() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // 100 ns units since 1601-01-01, which lies 11,644,473,600 s before 1970-01-01.
  const uint64_t units = static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
  // Signed before the subtraction, so a clock set before 1970 gives a negative count;
  // 116444736010000000 units give 1.
  return static_cast<int64_t>(units / 10000000) - 11644473600;
}

// Opens the mutex and never creates it, so asking cannot itself make the name held.
result<bool> windowsProgram::sessionHoldsName(std::string_view name) {
  // Local\: the namespace of the caller's session, where its holder made it.
  const handle held(OpenMutexW(SYNCHRONIZE, FALSE, toWide("Local\\" + std::string(name)).c_str()));
  if (held) return true;
  // Read before another Win32 call can overwrite it.
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_NOT_FOUND) return false;
  // Made by another user in this session with an access list that keeps us out: held.
  if (code == ERROR_ACCESS_DENIED) return true;
  return systemError("OpenMutexW", code);
}

result<std::vector<std::string>> windowsProgram::sessionProgramsNamed(std::string_view name) {
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) {
    return lastError("ProcessIdToSessionId");
  }
  return runningPrograms(name, session);
}

std::vector<std::string> windowsProgram::arguments() {
  return argumentsAfterTheFirst(sys_.ownCommandLine(), sys_);
}

}  // namespace trampoline::win32
