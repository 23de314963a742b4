#include "child/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_lines.h"
#include "fake_platform.h"
#include "generated_arguments.h"

namespace trampoline {
namespace {

using args = std::vector<std::u16string>;

// Readable failure output for UTF-16 texts: code units above ASCII in hex.
std::string show(std::u16string_view text) {
  std::string out = "<";
  for (const char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F) {
      out.push_back(static_cast<char>(unit));
    } else {
      out += "\\u" + std::to_string(static_cast<unsigned>(unit));
    }
  }
  return out + ">";
}
std::string show(const args& list) {
  std::string out;
  for (const std::u16string& a : list) out += show(a);
  return out;
}

// Each line is read as CommandLineToArgvW reads it (the Windows tests hold the same lines
// against the system's own function).
TEST(SplitCommandLine, FollowsTheSystemRules) {
  for (const testing::splitCase& c : testing::splitCases) {
    EXPECT_EQ(splitCommandLine(c.line), c.arguments)
        << show(c.line) << " gave " << show(splitCommandLine(c.line));
  }
}

// What the checker and the installer read as their options and paths.
TEST(ArgumentsAfterTheFirst, AreTheSplitArgumentsInUtf8WithoutArgumentZero) {
  const struct {
    std::u16string line;
    std::vector<std::string> arguments;
  } cases[] = {
      {u"", {}},
      {u"prog", {}},
      {u"\"C:\\a b\\prog.exe\" status \"D:\\v 1\" --json", {"status", "D:\\v 1", "--json"}},
      {u"prog Zo\u00EB \"\"", {"Zo\xC3\xAB", ""}},
      {std::u16string(u"prog ") + char16_t(0xD800), {"\xEF\xBF\xBD"}},  // as the system converts
  };
  testing::fakePlatform sys;
  for (const auto& c : cases) {
    EXPECT_EQ(argumentsAfterTheFirst(c.line, sys), c.arguments) << show(c.line);
  }
}

std::u16string childLine(std::u16string_view own, std::u16string_view own_path = u"") {
  result<std::u16string> line = childCommandLine(own, own_path);
  EXPECT_TRUE(line.ok()) << show(own) << ": " << line.failure().message;
  return line.value();
}

// Tails that read differently by the splitter's rules and by a C runtime's, and blanks the
// rebuilt line would have dropped: each reaches the child exactly as it came.
const std::u16string tails[] = {
    u"",
    u" a",
    u"   a  \t b   ",
    u"\ta\t\tb",
    u" \"a\"\"b c\"",
    u" \"a\"\"\"b\" c",
    u" a\"\"b c",
    u" \"unterminated arg",
    u" \"",
    u" \\\\\\\"a b\\\\",
    u" a\\\\\\\\\"b c\"\\",
    u" \"\" \"\" x",
    u" \u00e9 \U0001F600 \xd800",
    u"  ",
};

// Argument 0 as the parent may have written it: one that a C runtime reads otherwise than the
// system (a quoted one ending in a backslash), one glued to argument 1, an empty one.
const std::u16string programs[] = {
    u"claude.exe",      u"\"C:\\Program Files\\claude.exe\"",
    u"\"claude.exe\"",  u"\"C:\\a b\\\"",
    u"\"a\\\" b",       u"a\"b",
    u"\"unterminated",  u"\"\"",
    u"\"claude.exe\"x", u"   a",
};

TEST(ChildCommandLine, IsTheOwnLineAsItCame) {
  for (const std::u16string& program : programs) {
    for (const std::u16string& tail : tails) {
      const std::u16string own = program + tail;
      EXPECT_EQ(childLine(own, u"C:\\v\\claude.exe"), own) << show(own);
    }
  }
}

TEST(ChildCommandLine, AnEmptyOrBlankLineGetsTheOwnPathAsArgumentZero) {
  const struct {
    std::u16string own, ownPath, expected;
  } cases[] = {
      {u"", u"C:\\v\\claude.exe", u"C:\\v\\claude.exe"},
      {u"", u"C:\\Program Files\\v\\claude.exe", u"\"C:\\Program Files\\v\\claude.exe\""},
      {u"", u"", u"\"\""},
      {u" ", u"C:\\v\\claude.exe", u"C:\\v\\claude.exe"},
      {u" \t ", u"C:\\a b\\claude.exe", u"\"C:\\a b\\claude.exe\""},
  };
  for (const auto& c : cases) EXPECT_EQ(childLine(c.own, c.ownPath), c.expected) << show(c.own);
}

// Every argument 0 that the own path can give is written so that it reads back unchanged.
TEST(ChildCommandLine, EveryBuiltArgumentZeroReadsBack) {
  constexpr char16_t units[] = {u'a', u' ', u'\t', u'\\', u'\u00e9', 0xD800};
  size_t checked = 0;
  for (const std::u16string& program :
       testing::generatedArguments(std::u16string_view(units, std::size(units)), 4)) {
    const std::u16string line = childLine(u"", program) + u" x";
    ASSERT_EQ(splitCommandLine(line), (args{program, u"x"})) << show(program);
    ++checked;
  }
  EXPECT_GT(checked, 1000u);
}

// At most 32,766 units pass on; one more is an error, never a cut.
TEST(ChildCommandLine, LongerThanWindowsCarriesIsAnErrorNotACut) {
  const struct {
    std::u16string own, ownPath;
    size_t length;  // of the line, whether it passes or not
  } cases[] = {
      {u"p " + std::u16string(maxCommandLineUnits - 2, u'a'), u"", maxCommandLineUnits},
      {u"p " + std::u16string(maxCommandLineUnits - 1, u'a'), u"", maxCommandLineUnits + 1},
      {u"p " + std::u16string(maxCommandLineUnits, u'a'), u"", maxCommandLineUnits + 2},
      // Built from the own path: its quotes count.
      {u"", u"C:\\a b" + std::u16string(maxCommandLineUnits - 8, u'a'), maxCommandLineUnits},
      {u"", u"C:\\a b" + std::u16string(maxCommandLineUnits - 7, u'a'), maxCommandLineUnits + 1},
  };
  for (const auto& c : cases) {
    const result<std::u16string> line = childCommandLine(c.own, c.ownPath);
    if (c.length <= maxCommandLineUnits) {
      ASSERT_TRUE(line.ok()) << c.length << ": " << line.failure().message;
      EXPECT_EQ(line.value().size(), c.length);
      continue;
    }
    ASSERT_FALSE(line.ok()) << c.length;
    EXPECT_EQ(line.failure().message, "its command line would be " + std::to_string(c.length) +
                                          " characters, more than the 32766 that Windows can "
                                          "pass on");
  }
}

}  // namespace
}  // namespace trampoline
