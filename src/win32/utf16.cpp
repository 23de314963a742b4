/*
 * Converts between UTF-8 and UTF-16 with two system calls each way: the first measures, the second
 * fills a string of that size.
 */
#include "win32/utf16.h"

#include <windows.h>

#include <climits>

#include "win32/windows_platform.h"

namespace trampoline::win32 {

std::wstring toWide(std::string_view text) {
  // The system call takes its length as an int and rejects zero. Oversized text therefore comes
  // back empty, just as empty text does.
  if (text.empty() || text.size() > INT_MAX) return std::wstring();
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<size_t>(needed > 0 ? needed : 0), L'\0');
  if (needed > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), needed);
  return wide;
}

std::string toUtf8(std::wstring_view text) {
  // One UTF-16 unit needs at most three UTF-8 bytes, so this bound keeps the measured size within
  // an int.
  if (text.empty() || text.size() > INT_MAX / 3) return std::string();
  const int length = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(needed > 0 ? needed : 0), '\0');
  if (needed > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), needed, nullptr, nullptr);
  }
  return narrow;
}

std::u16string windowsPlatform::utf16Of(std::string_view text) {
  return toU16(toWide(text));
}

std::string windowsPlatform::utf8Of(std::u16string_view text) {
  return toUtf8(std::wstring_view(reinterpret_cast<const wchar_t*>(text.data()), text.size()));
}

}  // namespace trampoline::win32
