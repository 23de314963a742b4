// The trampoline's own arguments and environment, in UTF-16 as the system holds them.
#include <windows.h>

#include "child/command_line.h"
#include "win32/utf16.h"
#include "win32/windows_platform.h"

extern "C" WCHAR NTAPI RtlUpcaseUnicodeChar(WCHAR source);

namespace trampoline::win32 {

// Split by the same rules as CommandLineToArgvW, which would pull shell32 into every start.
// Like it, an empty command line gives the executable's path as argument 0; a line of
// blanks alone gives one empty argument 0, which the child then gets as it is.
std::vector<std::u16string> windowsPlatform::ownArguments() {
  std::vector<std::u16string> arguments = splitCommandLine(asU16(GetCommandLineW()));
  if (arguments.empty()) {
    result<std::string> own = ownPath();
    arguments.push_back(own.ok() ? asU16(toWide(own.value())) : std::u16string());
  }
  return arguments;
}

std::vector<std::u16string> windowsPlatform::environmentList() {
  std::vector<std::u16string> entries;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  for (const wchar_t* entry = block; *entry != L'\0';) {
    const std::wstring_view text(entry);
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
