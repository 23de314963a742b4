// The project's splitter and quoting held against CommandLineToArgvW, the system's own
// reader (shell32 is linked into this test binary only).
#include <windows.h>

#include <gtest/gtest.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "child/command_line.h"
#include "generated_arguments.h"
#include "win32/utf16.h"

namespace trampoline {
namespace {

std::vector<std::u16string> splitBySystem(const std::u16string& line) {
  int count = 0;
  wchar_t** split = CommandLineToArgvW(win32::wideData(line), &count);
  std::vector<std::u16string> arguments;
  for (int i = 0; split != nullptr && i < count; ++i) arguments.push_back(win32::asU16(split[i]));
  LocalFree(split);
  return arguments;
}

std::string shown(const std::u16string& text) {
  return win32::toUtf8(std::wstring(text.begin(), text.end()));
}

TEST(SplitCommandLineOnWindows, AgreesWithTheSystemOnTrickyLines) {
  const std::u16string lines[] = {
      u"p",
      u"p a b",
      u"p  \t a\t\tb  ",
      u"   ",
      u"\t",
      u" \t p",
      u"\"C:\\Program Files\\claude.exe\" --flag \"two words\"",
      u"\"p q\"r s",
      u"\"p\\\"q r",
      u"p\\\"q r",
      u"\"p",
      u"\"\"",
      u"\"\" a",
      u"p alpha \"beta gamma\"",
      u"p \"\" \"\"",
      u"p \"",
      u"p \"a b",
      u"p \"a\"b\"c d\"",
      u"p a\\\\b\\",
      u"p a\\",
      u"p \\\\\"a b\" c",
      u"p a\\\\\\\"b",
      u"p \"\\\"\"",
      u"p \"a\\\\\"",
      u"p \"\\\\\\\"a\"b",
      u"p a\"b\"\"c\"d e",
      u"p \"a\"\"b\" c",
      u"p \"a\"\"\"b\" c",
      u"p \"a\"\"",
      u"p a\"\"b c",
      u"p a\"\"\"b c",
      u"p \"\"\"\" c",
      u"p \"\"\"\"\" c",
      u"p \"\"\"\"\"\" c",
      u"p \"\"\"\"\"\"\" c",
      u"p \"\"\"a\"\"\" b",
      u"p \"a b\"\"\" c",
      u"p \\\\server\\share\\dir\\ \"\\\\server\\share\\a b\\\\\"",
      u"p\nq r",
      u"p \u00e9\u3000x \U0001F600 \xd800",
  };
  for (const std::u16string& line : lines) {
    EXPECT_EQ(splitCommandLine(line), splitBySystem(line)) << shown(line);
  }
}

// Every generated argument, written by the project's quoting, is read back by the system
// as it was, argument 0 included.
TEST(JoinCommandLineOnWindows, TheSystemReadsEveryArgumentBack) {
  for (const std::u16string& argument : testing::generatedArguments(u"a \t\"\\\u00e9", 4)) {
    const std::vector<std::u16string> list{u"C:\\dir with space\\p.exe", argument, u"z"};
    ASSERT_EQ(splitBySystem(joinCommandLine(list)), list) << shown(argument);
    const bool writable = !(argument.find_first_of(u" \t") != std::u16string::npos &&
                            argument.find(u'"') != std::u16string::npos) &&
                          (argument.empty() || argument[0] != u'"');
    if (writable) {
      const std::vector<std::u16string> as_program{argument, u"z"};
      ASSERT_EQ(splitBySystem(joinCommandLine(as_program)), as_program) << shown(argument);
    }
  }
}

}  // namespace
}  // namespace trampoline
