/*
 * Moves text through the standard handles in loops, because one call may transfer less than was
 * asked. Output is converted to UTF-16 for a console and sent as unchanged bytes elsewhere; input
 * is taken as raw bytes whatever its source.
 */
#include "win32/standard_stream.h"

#include <algorithm>

#include "win32/system_message.h"

namespace trampoline::win32 {

maybeError writeWholeStandardStream(DWORD stream, std::string_view text) {
  HANDLE out = GetStdHandle(stream);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    return error{"the standard stream is not open"};
  }
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so its failure selects the byte path below.
  if (GetConsoleMode(out, &mode)) {
    const std::wstring wide = toWide(text);
    for (size_t done = 0; done < wide.size();) {
      DWORD written = 0;
      // Long text goes in pieces: 40000 units are requested as 16384, 16384 and 7232 when each
      // piece is written whole.
      const DWORD want = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 16384));
      if (!WriteConsoleW(out, wide.data() + done, want, &written, nullptr)) {
        return lastError("WriteConsoleW");
      }
      // Success without progress would otherwise repeat this loop forever.
      if (written == 0) return error{"WriteConsoleW: nothing was written"};
      done += written;
    }
    return std::nullopt;
  }
  while (!text.empty()) {
    DWORD written = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(text.size(), MAXDWORD));
    if (!WriteFile(out, text.data(), want, &written, nullptr)) return lastError("WriteFile");
    if (written == 0) return error{"WriteFile: nothing was written"};
    text.remove_prefix(written);
  }
  return std::nullopt;
}

result<std::string> readStandardInput(size_t limit) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return error{"standard input is not open"};
  // The full limit is allocated up front and cut to what arrived. Input longer than limit is
  // truncated without an error.
  std::string text(limit, '\0');
  size_t filled = 0;
  while (filled < limit) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(limit - filled, MAXDWORD));
    if (!ReadFile(in, text.data() + filled, want, &got, nullptr)) {
      const DWORD code = GetLastError();
      // A pipe whose writer has closed it is at its end.
      if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) break;
      return systemError("ReadFile", code);
    }
    if (got == 0) break;
    filled += got;
  }
  text.resize(filled);
  return text;
}

}  // namespace trampoline::win32
