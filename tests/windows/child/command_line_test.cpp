// The project's splitter and quoting held against CommandLineToArgvW, the system's own
// reader (shell32 is linked into this test binary only).
#include <windows.h>

#include <gtest/gtest.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "child/command_line.h"
#include "command_lines.h"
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
  for (const testing::splitCase& c : testing::splitCases) {
    // For an empty line the system gives the path of the running program instead.
    if (c.line.empty()) continue;
    EXPECT_EQ(splitBySystem(c.line), c.arguments) << shown(c.line);
    EXPECT_EQ(splitCommandLine(c.line), c.arguments) << shown(c.line);
  }
}

std::u16string childLine(std::u16string_view own, std::u16string_view own_path = u"") {
  result<std::u16string> line = childCommandLine(own, own_path);
  EXPECT_TRUE(line.ok()) << line.failure().message;
  return line.value();
}

// Whatever follows argument 0, the system reads the child's line as it reads the
// trampoline's own: every generated tail after a plain, a quoted and a glued argument 0.
TEST(ChildCommandLineOnWindows, TheSystemReadsTheSameArguments) {
  for (const std::u16string& tail : testing::generatedArguments(u"a \t\"\\\u00e9", 4)) {
    for (const std::u16string program : {u"p.exe", u"\"C:\\dir with space\\p.exe\"", u"\"p\""}) {
      const std::u16string own = program + tail;
      ASSERT_EQ(splitBySystem(childLine(own)), splitBySystem(own)) << shown(own);
    }
  }
}

// Every argument 0 that a line can give is written so that the system reads it back.
TEST(ChildCommandLineOnWindows, TheSystemReadsEveryArgumentZeroBack) {
  for (const std::u16string& program : testing::generatedArguments(u"a \t\"\\\u00e9", 4)) {
    const bool blank = program.find_first_of(u" \t") != std::u16string::npos;
    const bool quote = program.find(u'"') != std::u16string::npos;
    if ((blank && quote) || (quote && program[0] == u'"')) continue;  // no line gives it
    const std::vector<std::u16string> expected{program, u"z"};
    ASSERT_EQ(splitBySystem(childLine(u"", program) + u" z"), expected) << shown(program);
  }
}

}  // namespace
}  // namespace trampoline
