#pragma once

#include <string>
#include <string_view>

namespace trampoline::win32 {

// The border between the program's UTF-8 texts and the UTF-16 of the Win32 API. Bytes that
// are not valid UTF-8, and unpaired surrogates, become U+FFFD as the system converts them.
std::wstring toWide(std::string_view text);
std::string toUtf8(std::wstring_view text);

// The same UTF-16 code units under the other type: wchar_t is 16 bits on Windows.
inline const wchar_t* wideData(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline std::u16string asU16(std::wstring_view text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

}  // namespace trampoline::win32
