// The lexical path rules held against the system's own reading of the same paths: a cleaned
// path must name what the path named before cleaning.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "paths/windows_path.h"
#include "win32/utf16.h"

namespace trampoline {
namespace {

// Resolves a UTF-8 path through GetFullPathNameW, which works on the text and need not find the
// file. Both tests pass two spellings through it and compare the results, so spellings may differ
// as long as Windows reads the same path.
std::string fullPathBySystem(const std::string& path) {
  const std::wstring wide = win32::toWide(path);
  wchar_t buffer[4096];
  const DWORD length = GetFullPathNameW(wide.c_str(), 4096, buffer, nullptr);
  // With too small a buffer the call returns the size it needs, and the view below would run past
  // the buffer.
  if (length == 0 || length >= 4096) return "(GetFullPathNameW failed)";
  return win32::toUtf8(std::wstring_view(buffer, length));
}

TEST(CleanPathOnWindows, NamesWhatTheSystemReadsThePathAs) {
  // Dropping a\.. from the first input by text alone would leave c:x, which Windows reads as
  // relative to drive C.
  const char* inputs[] = {
      "a\\..\\c:x",
      "a\\..\\1:x",
      "a\\..\\.:x",
      "a\\..\\\xc3\xa9:x",
      "a\\..\\ab:c",
      "1:\\a\\..\\b",
      "\\\\srv\\share",
      "\\\\srv\\share\\",
      "\\\\srv",
      "\\\\srv\\share\\..",
      "C:\\a\\.\\b\\..\\c",
      "C:\\..\\..\\x",
      "\\\\srv\\share\\a\\..\\..\\b",
  };
  for (const char* input : inputs) {
    EXPECT_EQ(fullPathBySystem(cleanPath(input)), fullPathBySystem(input))
        << input << " cleaned to " << cleanPath(input);
  }
}

TEST(JoinPathOnWindows, NamesTheFileBesideTheBase) {
  const char* bases[] = {"\\\\a", "\\\\srv\\share", "C:\\v\\1.2"};
  for (const char* base : bases) {
    const std::string joined = joinPath(base, "claude.vendor.exe");
    // The base's last part is kept whole: C:\v\1.2 must give C:\v\1.2\claude.vendor.exe.
    EXPECT_EQ(fullPathBySystem(joined), fullPathBySystem(std::string(base) + "\\claude.vendor.exe"))
        << base << " joined to " << joined;
  }
}

}  // namespace
}  // namespace trampoline
