// The trampoline's own command line and environment, in UTF-16 as the system holds them.
#include <windows.h>

#include "win32/utf16.h"
#include "win32/windows_platform.h"

extern "C" WCHAR NTAPI RtlUpcaseUnicodeChar(WCHAR source);

namespace trampoline::win32 {
namespace {

// A text the system ends with a NUL, measured here rather than by wcslen, which is then one
// import fewer.
std::wstring_view untilNul(const wchar_t* text) {
  size_t length = 0;
  while (text[length] != L'\0') ++length;
  return std::wstring_view(text, length);
}

}  // namespace

std::u16string windowsPlatform::ownCommandLine() {
  return asU16(untilNul(GetCommandLineW()));
}

std::vector<std::u16string> windowsPlatform::environmentList() {
  std::vector<std::u16string> entries;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  for (const wchar_t* entry = block; *entry != L'\0';) {
    const std::wstring_view text = untilNul(entry);
    entries.push_back(asU16(text));
    entry += text.size() + 1;
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

// The system compares environment names by upper-casing each code unit with its own table.
std::u16string windowsPlatform::environmentNameKey(std::u16string_view name) {
  std::u16string key(name);
  for (char16_t& unit : key) unit = static_cast<char16_t>(RtlUpcaseUnicodeChar(unit));
  return key;
}

}  // namespace trampoline::win32
