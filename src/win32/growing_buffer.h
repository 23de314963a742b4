#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace trampoline::win32 {

// Far beyond any path or variable Windows holds (32,767 characters), so a growing buffer
// stops.
inline constexpr DWORD largestText = 65536;

// The text a call writes into a buffer of ours, asked for again in a larger buffer until it
// fits. The call answers as the Win32 ones do: 0 when it failed; the text's length, less
// than the size it was given, when the text fit; otherwise the size it needs, or the size
// it was given when it can only say that the text was cut short, which then doubles it.
// Nothing when the call failed, its last error as it left it, or, with
// ERROR_INSUFFICIENT_BUFFER, when it needs more than largestText characters or is still cut
// short in a buffer of that size or more.
using textCall = DWORD (*)(const void* context, wchar_t* buffer, DWORD size);
std::optional<std::wstring> readGrowing(DWORD first, textCall fill, const void* context);

// The same for a lambda; the loop itself is written once, out of line.
template <class call>
std::optional<std::wstring> readGrowing(DWORD first, const call& fill) {
  return readGrowing(
      first,
      [](const void* context, wchar_t* buffer, DWORD size) -> DWORD {
        return (*static_cast<const call*>(context))(buffer, size);
      },
      &fill);
}

}  // namespace trampoline::win32
