#include "text/fold_equal.h"

#include <gtest/gtest.h>

namespace trampoline {
namespace {

TEST(FoldEqual, ComparesCharacterByCharacterUnderSimpleFolding) {
  struct testCase {
    std::string_view a, b;
    bool equal;
  };
  const testCase cases[] = {
      {"", "", true},
      {"closed", "CLOSED", true},
      {"closed", "Closed", true},
      {"closed", "close", false},
      {"closed", "closed ", false},
      {"k", "\xe2\x84\xaa", true},  // Kelvin sign: 1 byte against 3
      {"K", "\xe2\x84\xaa", true},
      {"s", "\xc5\xbf", true},           // long s
      {"\xcf\x82", "\xce\xa3", true},    // final sigma and capital sigma
      {"ss", "\xc3\x9f", false},         // no full folding
      {"i", "\xc4\xb0", false},          // capital I with dot stays itself
      {"a\xff", "A\xfe", true},          // both read as U+FFFD
      {"a\xff", "a\xef\xbf\xbd", true},  // ... like an encoded U+FFFD
      {"a\xff\xff", "a\xff", false},     // but each byte is one character
      {"\xc3", "\xc3\xa9", false},
  };
  for (const testCase& c : cases) {
    EXPECT_EQ(foldEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(foldEqual(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(AppendSimpleFolded, WritesTheFoldingOfEachCharacterAfterWhatIsThere) {
  struct testCase {
    std::string_view text, folded;
  };
  const testCase cases[] = {
      {"", ""},
      {"X-Foo", "x-foo"},
      {"\xe2\x84\xaa", "k"},                                     // Kelvin sign
      {"\xc4\x9c\xc3\x80\xc3\xa0", "\xc4\x9d\xc3\xa0\xc3\xa0"},  // two-byte letters
      {"\xc8\xba", "\xe2\xb1\xa5"},                              // two bytes fold to three
      {"\xf0\x90\x90\x80", "\xf0\x90\x90\xa8"},                  // beyond U+FFFF
      {"\xff\xc3", "\xef\xbf\xbd\xef\xbf\xbd"},                  // invalid bytes: U+FFFD each
  };
  for (const testCase& c : cases) {
    std::string out = "kept ";
    appendSimpleFolded(out, c.text);
    EXPECT_EQ(out, "kept " + std::string(c.folded)) << c.text;
  }
}

}  // namespace
}  // namespace trampoline
