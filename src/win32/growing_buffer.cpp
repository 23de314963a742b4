/*
 * Retries a text call in one string, which serves as both buffer and result, growing it between
 * calls up to a limit.
 */
#include "win32/growing_buffer.h"

namespace trampoline::win32 {

std::optional<std::wstring> readGrowing(DWORD first, textCall fill, const void* context) {
  std::wstring buffer(first, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = fill(context, buffer.data(), size);
    if (length == 0) return std::nullopt;
    if (length < size) {
      buffer.resize(length);
      return buffer;
    }
    const bool cut_short = length == size;
    // Doubling from 260 goes 520, 1040 and on; a text cut short at 65536 stops here, while a
    // stated need of exactly 65536 is still tried.
    if (cut_short ? size >= largestText : length > largestText) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return std::nullopt;
    }
    buffer.resize(cut_short ? size * 2 : length);
  }
}

}  // namespace trampoline::win32
