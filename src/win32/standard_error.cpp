#include <windows.h>

#include "win32/utf16.h"
#include "win32/windows_platform.h"

namespace trampoline::win32 {

// One write per line, so that a line reaches the stream whole. A console gets UTF-16 so
// that non-ASCII paths read right; anything else gets the UTF-8 bytes. Every outcome is
// ignored: a closed or broken standard error must not change the course of a run.
void windowsPlatform::writeLine(std::string_view line) {
  HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE || line.empty()) return;
  DWORD written = 0;
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    const std::wstring wide = toWide(line);
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace trampoline::win32
