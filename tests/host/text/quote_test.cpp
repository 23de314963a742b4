/*
 * Checks the two ways a text is made fit to show: appendQuoted adds a double-quoted, escaped form
 * to an existing string, and shownPath gives a path bare or, when it could be misread, in that
 * same quoted form. Both tests run a table of inputs against exact outputs, and a failing row is
 * named by its `what`.
 */
#include "text/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace trampoline {
namespace {

// The text already in `out` must survive: an empty input has to give keep:"" and not just the two
// quotes.
std::string showQuoted(std::string_view text) {
  std::string out = "keep:";
  appendQuoted(out, text);
  return out;
}

TEST(AppendQuoted, EscapesWhatIsNotPrintableAndShowsTheRest) {
  struct testCase {
    const char* what;
    std::string text;
    std::string shown;  // after the "keep:" that shows the text is appended
  };
  const testCase cases[] = {
      {"empty", "", R"("")"},
      {"plain, spaces kept", " X-Foo bar ", R"(" X-Foo bar ")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"the lettered controls", "\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {"other controls and DEL", std::string("\0\x01\x1b\x1f\x7f", 5), R"("\x00\x01\x1b\x1f\x7f")"},
      {"printable non-ASCII", "caf\xc3\xa9 \xe2\x84\xaa \xef\xbf\xbd \xf0\x9f\x98\x80",
       "\"caf\xc3\xa9 \xe2\x84\xaa \xef\xbf\xbd \xf0\x9f\x98\x80\""},
      {"combining mark", "e\xcc\x81", "\"e\xcc\x81\""},
      {"C1 control", "\xc2\x85", R"("\u0085")"},
      {"no-break space",
       "\xc2\xa0"
       "a",
       R"("\u00a0a")"},
      {"format characters", "\xe2\x80\x8b\xef\xbb\xbf", R"("\u200b\ufeff")"},
      {"line separator", "\xe2\x80\xa8", R"("\u2028")"},
      {"private use and unassigned", "\xee\x80\x80\xcd\xb8", R"("\ue000\u0378")"},
      {"the last of the first plane, a noncharacter", "\xef\xbf\xbf", R"("\uffff")"},
      {"above U+FFFF", "\xf3\xa0\x80\x81\xf4\x8f\xbf\xbf", R"("\U000e0001\U0010ffff")"},
      {"a character cut short", "X-\xc3", R"("X-\xc3")"},
      {"three bytes cut to two", "\xe2\x82", R"("\xe2\x82")"},
      {"invalid bytes", "\xff\xfe\x80", R"("\xff\xfe\x80")"},
      {"overlong and surrogate", "\xc0\xaf\xed\xa0\x80", R"("\xc0\xaf\xed\xa0\x80")"},
  };
  for (const testCase& c : cases) {
    EXPECT_EQ(showQuoted(c.text), "keep:" + c.shown) << c.what;
  }
}

// A path shows as Windows shows it only when nothing in it could be misread.
TEST(ShownPath, PlainWhenPrintableElseQuotedAsTheRefusalLinesAre) {
  // A backslash alone does not cause quoting, but once a path is quoted each one is doubled. An
  // empty path is quoted so that it stays visible.
  const struct {
    const char* what;
    std::string path;
    std::string shown;
  } cases[] = {
      {"drive path, single backslashes", R"(C:\nope)", R"(C:\nope)"},
      {"blanks inside, a share", R"(\\srv\share\Claude Code\2.1.351)",
       R"(\\srv\share\Claude Code\2.1.351)"},
      {"printable non-ASCII", "C:\\Users\\J\xc3\xb6rg", "C:\\Users\\J\xc3\xb6rg"},
      {"a double quote", R"(C:\a"b)", R"("C:\\a\"b")"},
      {"a line feed that would forge a line", "C:\\a\nrouted: C:\\b", R"("C:\\a\nrouted: C:\\b")"},
      {"a tab", "C:\\a\tb", R"("C:\\a\tb")"},
      {"a byte that is no UTF-8", "C:\\\xff", R"("C:\\\xff")"},
      {"a format character that hides",
       "C:\\a\xe2\x80\x8b"
       "b",
       R"("C:\\a\u200bb")"},
      {"empty", "", R"("")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shownPath(c.path), c.shown) << c.what;
  }
}

}  // namespace
}  // namespace trampoline
