#include "win32/standard_stream.h"
#include "win32/windows_platform.h"

namespace trampoline::win32 {

// One write per line, so that a line reaches the stream whole. A closed or broken standard
// error must not change the course of a run.
void windowsPlatform::writeLine(std::string_view line) {
  writeStandardStream(STD_ERROR_HANDLE, line);
}

}  // namespace trampoline::win32
