#include "win32/windows_program.h"

#include "child/command_line.h"
#include "win32/standard_stream.h"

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

std::vector<std::string> windowsProgram::arguments() {
  return argumentsAfterTheFirst(sys_.ownCommandLine(), sys_);
}

}  // namespace trampoline::win32
