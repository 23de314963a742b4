#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "base/error.h"

#include "win32/utf16.h"

namespace trampoline::win32 {

// Writes the text to a standard stream (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE) in one
// request: as UTF-16 to a console, so that non-ASCII text reads right, else as the UTF-8
// bytes. Every outcome is ignored. Inline, so that the trampoline's one caller costs
// nothing over writing it out there.
inline void writeStandardStream(DWORD stream, std::string_view text) {
  HANDLE out = GetStdHandle(stream);
  if (out == nullptr || out == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD written = 0;
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    const std::wstring wide = toWide(text);
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The same for a program that must know its text arrived: all of it is written, or the
// error says why not (a full disk, a closed pipe, a handle that is not there).
maybeError writeWholeStandardStream(DWORD stream, std::string_view text);

// Standard input read to its end (the end of a pipe included), or up to limit bytes.
result<std::string> readStandardInput(size_t limit);

}  // namespace trampoline::win32
