#include "child/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

struct splitCase {
  std::u16string line;
  args expected;
};

// Each line is read as CommandLineToArgvW reads it (the Windows tests hold the same lines
// against the system's own function).
TEST(SplitCommandLine, FollowsTheSystemRules) {
  const splitCase cases[] = {
      {u"", {}},
      {u"p", {u"p"}},
      {u"p a b", {u"p", u"a", u"b"}},
      {u"p  \t a\t\tb  ", {u"p", u"a", u"b"}},
      {u"   ", {u""}},
      {u" \t p", {u"", u"p"}},
      // Argument 0 has no escapes and may end at a closing quote in mid-word.
      {u"\"C:\\Program Files\\claude.exe\" x", {u"C:\\Program Files\\claude.exe", u"x"}},
      {u"\"p q\"r s", {u"p q", u"r", u"s"}},
      {u"\"p\\\"q r", {u"p\\", u"q", u"r"}},
      {u"p\\\"q r", {u"p\\\"q", u"r"}},
      {u"\"p", {u"p"}},
      {u"\"\"", {u""}},
      {u"\"\" a", {u"", u"a"}},
      // Quoted parts, empty arguments, unterminated quotes.
      {u"p alpha \"beta gamma\"", {u"p", u"alpha", u"beta gamma"}},
      {u"p \"\" \"\"", {u"p", u"", u""}},
      {u"p \"", {u"p", u""}},
      {u"p \"a b", {u"p", u"a b"}},
      {u"p \"a\"b\"c d\"", {u"p", u"abc d"}},
      // Backslashes: literal unless before a quote.
      {u"p a\\\\b\\", {u"p", u"a\\\\b\\"}},
      {u"p a\\", {u"p", u"a\\"}},
      {u"p \\\\\"a b\" c", {u"p", u"\\a b", u"c"}},
      {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
      {u"p \"\\\"\"", {u"p", u"\""}},
      {u"p \"a\\\\\"", {u"p", u"a\\"}},
      {u"p \"\\\\\\\"a\"b", {u"p", u"\\\"ab"}},
      // Two quotes inside a quoted part: one literal quote, and the quoted part ends.
      {u"p a\"b\"\"c\"d e", {u"p", u"ab\"cd e"}},
      {u"p \"a\"\"b\" c", {u"p", u"a\"b c"}},
      {u"p \"a\"\"\"b\" c", {u"p", u"a\"b", u"c"}},
      {u"p \"a\"\"", {u"p", u"a\""}},
      {u"p a\"\"b c", {u"p", u"ab", u"c"}},
      {u"p a\"\"\"b c", {u"p", u"a\"b", u"c"}},
      {u"p \"\"\"\" c", {u"p", u"\" c"}},
      {u"p \"\"\"\"\" c", {u"p", u"\"", u"c"}},
      {u"p \"\"\"\"\"\" c", {u"p", u"\"\"", u"c"}},
      {u"p \"\"\"\"\"\"\" c", {u"p", u"\"\" c"}},
      {u"p \"\"\"a\"\"\" b", {u"p", u"\"a\"", u"b"}},
      {u"p \"a b\"\"\" c", {u"p", u"a b\" c"}},
      // Only blank and tab separate; code units beyond ASCII pass as they are.
      {u"p\nq r", {u"p\nq", u"r"}},
      {u"p \u00e9\u3000x \xd800 \U0001F600", {u"p", u"\u00e9\u3000x", u"\xd800", u"\U0001F600"}},
  };
  for (const splitCase& c : cases) {
    EXPECT_EQ(splitCommandLine(c.line), c.expected)
        << show(c.line) << " gave " << show(splitCommandLine(c.line));
  }
}

struct quoteCase {
  std::u16string argument;
  std::u16string expected;
};

TEST(QuoteArgument, WritesEachArgumentByTheFourRules) {
  const quoteCase cases[] = {
      {u"", u"\"\""},
      {u"alpha", u"alpha"},
      {u"beta gamma", u"\"beta gamma\""},
      {u"tab\there", u"\"tab\there\""},
      {u"a\"b", u"a\\\"b"},
      {u"C:\\dir with space\\", u"\"C:\\dir with space\\\\\""},
      {u"C:\\dir\\", u"C:\\dir\\"},
      {u"a\\\\\"b", u"a\\\\\\\\\\\"b"},
      {u"\\\\server\\share", u"\\\\server\\share"},
      {u"say \"hi\" \\", u"\"say \\\"hi\\\" \\\\\""},
  };
  for (const quoteCase& c : cases) {
    EXPECT_EQ(quoteArgument(c.argument), c.expected) << show(c.argument);
  }
}

TEST(JoinCommandLine, JoinsBySingleBlanks) {
  EXPECT_EQ(joinCommandLine({u"claude.exe", u"alpha", u"beta gamma"}),
            u"claude.exe alpha \"beta gamma\"");
  EXPECT_EQ(joinCommandLine({u"C:\\Program Files\\claude.exe", u"", u"x"}),
            u"\"C:\\Program Files\\claude.exe\" \"\" x");
  EXPECT_EQ(joinCommandLine({}), u"");
}

// Every argument of up to four code units from the units that matter to the rules (and a
// few that must merely pass), an unpaired surrogate among them.
std::vector<std::u16string> generatedArguments() {
  constexpr char16_t units[] = {u'a', u' ', u'\t', u'"', u'\\', u'\u00e9', 0xD800};
  return testing::generatedArguments(std::u16string_view(units, std::size(units)), 4);
}

TEST(JoinCommandLine, EveryArgumentAfterTheFirstComesBackUnchanged) {
  for (const std::u16string& argument : generatedArguments()) {
    const args list{u"p", argument, u"z"};
    const std::u16string line = joinCommandLine(list);
    ASSERT_EQ(splitCommandLine(line), list) << show(argument) << " written as " << show(line);
  }
}

TEST(JoinCommandLine, NeighbouringArgumentsDoNotRunTogether) {
  const std::u16string tricky[] = {u"", u"\\", u"a\\", u"\"", u"\\\"", u" \\", u"a b\\\\"};
  for (const std::u16string& first : tricky) {
    for (const std::u16string& second : tricky) {
      const args list{u"p", first, second};
      ASSERT_EQ(splitCommandLine(joinCommandLine(list)), list)
          << show(first) << " then " << show(second);
    }
  }
}

// Argument 0 is read back without escapes: every argument 0 that the splitter can give
// comes back unchanged, where the general quoting would add backslashes.
TEST(JoinCommandLine, ArgumentZeroComesBackUnchanged) {
  size_t checked = 0;
  for (const std::u16string& program : generatedArguments()) {
    const bool blank = program.find_first_of(u" \t") != std::u16string::npos;
    const bool quote = program.find(u'"') != std::u16string::npos;
    if ((blank && quote) || (!program.empty() && program[0] == u'"')) continue;  // unwritable
    const args list{program, u"x"};
    ASSERT_EQ(splitCommandLine(joinCommandLine(list)), list) << show(program);
    ++checked;
  }
  EXPECT_GT(checked, 1000u);
  EXPECT_EQ(joinCommandLine({u"a\"b"}), u"a\"b");
  EXPECT_EQ(joinCommandLine({u"C:\\a b\\"}), u"\"C:\\a b\\\"");
}

}  // namespace
}  // namespace trampoline
