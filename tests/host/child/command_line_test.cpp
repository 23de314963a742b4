#include "child/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_lines.h"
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

// Argument 0 as the parent may have written it, and as the child's line writes it.
const struct {
  std::u16string own;
  std::u16string written;
} programs[] = {
    {u"claude.exe", u"claude.exe"},
    {u"\"C:\\Program Files\\claude.exe\"", u"\"C:\\Program Files\\claude.exe\""},
    {u"\"claude.exe\"", u"claude.exe"},
    {u"\"C:\\a b\\\"", u"\"C:\\a b\\\""},
    {u"a\"b", u"a\"b"},
    {u"\"unterminated", u"unterminated"},
    {u"\"\"", u"\"\""},
};

TEST(ChildCommandLine, IsArgumentZeroThenTheTailAsItCame) {
  for (const auto& program : programs) {
    for (const std::u16string& tail : tails) {
      // An unterminated argument 0 takes the whole line, tail and all.
      if (program.own == u"\"unterminated" && !tail.empty()) continue;
      const std::u16string own = program.own + tail;
      const std::u16string line = childLine(own);
      EXPECT_EQ(line, program.written + tail) << show(own) << " gave " << show(line);
      EXPECT_EQ(splitCommandLine(line), splitCommandLine(own)) << show(own);
    }
  }
}

TEST(ChildCommandLine, QuotesArgumentZeroThatArgumentOneFollowsDirectly) {
  const struct {
    std::u16string own;
    std::u16string expected;
  } cases[] = {
      {u"\"claude.exe\"x y", u"\"claude.exe\"x y"},
      {u"\"claude.exe\"\"x\"", u"\"claude.exe\"\"x\""},
      {u"   a", u"\"\"   a"},  // blanks first: argument 0 is empty
      {u"\t", u"\"\"\t"},
      {u" ", u"\"\" "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(childLine(c.own), c.expected) << show(c.own);
    EXPECT_EQ(splitCommandLine(c.expected), splitCommandLine(c.own)) << show(c.own);
  }
}

TEST(ChildCommandLine, AnEmptyLineGetsTheOwnPathAsArgumentZero) {
  EXPECT_EQ(childLine(u"", u"C:\\v\\claude.exe"), u"C:\\v\\claude.exe");
  EXPECT_EQ(childLine(u"", u"C:\\Program Files\\v\\claude.exe"),
            u"\"C:\\Program Files\\v\\claude.exe\"");
  EXPECT_EQ(childLine(u"", u""), u"\"\"");
}

// Every argument 0 that a line can give is written so that it reads back unchanged, and a
// line so written passes on as it is.
TEST(ChildCommandLine, EveryArgumentZeroComesBackUnchanged) {
  constexpr char16_t units[] = {u'a', u' ', u'\t', u'"', u'\\', u'\u00e9', 0xD800};
  size_t checked = 0;
  for (const std::u16string& program :
       testing::generatedArguments(std::u16string_view(units, std::size(units)), 4)) {
    const bool blank = program.find_first_of(u" \t") != std::u16string::npos;
    const bool quote = program.find(u'"') != std::u16string::npos;
    if ((blank && quote) || (quote && program[0] == u'"')) continue;  // no line gives it
    const std::u16string line = childLine(u"", program) + u" x";
    ASSERT_EQ(splitCommandLine(line), (args{program, u"x"})) << show(program);
    ASSERT_EQ(childLine(line), line) << show(program);
    ++checked;
  }
  EXPECT_GT(checked, 1000u);
}

TEST(ChildCommandLine, LongerThanWindowsCarriesIsAnErrorNotACut) {
  // Doubling the backslashes before a quote made this one twice as long; as it came it fits.
  const std::u16string backslashes = u"p " + std::u16string(17000, u'\\') + u"\" x";
  EXPECT_EQ(childLine(backslashes), backslashes);

  const std::u16string longest = u"p " + std::u16string(maxCommandLineUnits - 2, u'a');
  EXPECT_EQ(childLine(longest).size(), maxCommandLineUnits);

  // The empty argument 0 before the blanks, written as two quotes, makes this one too long.
  const std::u16string over = u" " + std::u16string(maxCommandLineUnits - 1, u'a');
  result<std::u16string> line = childCommandLine(over, u"");
  ASSERT_FALSE(line.ok());
  EXPECT_EQ(line.failure().message,
            "its command line would be 32768 characters, more than the 32766 that Windows can "
            "pass on");
}

}  // namespace
}  // namespace trampoline
