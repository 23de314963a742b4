#include "checker/hints.h"

#include <gtest/gtest.h>

namespace trampoline::checker {
namespace {

// The views a case names are found in its line by their text, as the parser's views are.
TEST(LineHints, NameEachLookAlikeWhereItIsFirstFound) {
  const struct {
    std::string_view line;
    std::string_view separatorPart;
    std::string_view key;
    std::string_view envName;
    std::vector<std::pair<hintKind, size_t>> expected;
    std::string_view write;  // of a letterCase hint
  } cases[] = {
      {"base_url\xC2\xA0= x",
       "base_url\xC2\xA0",
       "base_url\xC2\xA0",
       "",
       {{hintKind::noBreakSpace, 9}},
       ""},
      {"header = X\xEF\xBC\x9A"
       "1",
       "X\xEF\xBC\x9A"
       "1",
       "",
       "",
       {{hintKind::fullWidthColon, 11}},
       ""},
      {"base_url\xEF\xBC\x9Dhttps://x",
       "base_url\xEF\xBC\x9Dhttps://x",
       "",
       "",
       {{hintKind::fullWidthEquals, 9}},
       ""},
      // Only the first of each, in the order of the bytes.
      {"a\xEF\xBC\x9D"
       "b\xC2\xA0"
       "c\xEF\xBC\x9D",
       "a\xEF\xBC\x9D"
       "b\xC2\xA0"
       "c\xEF\xBC\x9D",
       "",
       "",
       {{hintKind::fullWidthEquals, 2}, {hintKind::noBreakSpace, 6}},
       ""},
      // A look-alike outside the part where a separator belongs says nothing.
      {"header = X-A: 1\xC2\xA0"
       "2",
       "X-A",
       "",
       "",
       {},
       ""},
      {"Base_URL = https://x", "Base_URL", "Base_URL", "", {{hintKind::letterCase, 1}}, "base_url"},
      {"env = enable_tool_search=1",
       "enable_tool_search",
       "",
       "enable_tool_search",
       {{hintKind::letterCase, 7}},
       "ENABLE_TOOL_SEARCH"},
      {"base-url = https://x", "base-url", "base-url", "", {}, ""},  // a misspelling, not a case
      {"base_url = https://x", "", "base_url", "", {}, ""},          // the key itself is no hint
      {"base_url = https://x\rheader = a: b\r", "", "", "", {{hintKind::crOnly, 21}}, ""},
      {" \tbase_url = x\r", "", "", "", {}, ""},  // a CR LF's CR, at the end, is trimmed
  };
  for (const auto& c : cases) {
    const auto view = [&](std::string_view part) {
      if (part.empty()) return std::string_view();
      return c.line.substr(c.line.find(part), part.size());
    };
    const std::vector<hint> hints =
        lineHints(c.line, view(c.separatorPart), view(c.key), view(c.envName));
    ASSERT_EQ(hints.size(), c.expected.size()) << c.line;
    for (size_t i = 0; i < hints.size(); ++i) {
      EXPECT_EQ(hints[i].kind, c.expected[i].first) << c.line;
      EXPECT_EQ(hints[i].at, c.expected[i].second) << c.line;
      if (hints[i].kind == hintKind::letterCase) EXPECT_EQ(hints[i].write, c.write);
    }
  }
}

}  // namespace
}  // namespace trampoline::checker
