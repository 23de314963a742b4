#include "config/value_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace trampoline {
namespace {

TEST(FirstForbiddenByte, FindsTheFirstByteThatCouldEscapeQuoting) {
  using namespace std::string_view_literals;
  constexpr size_t none = std::string_view::npos;
  const struct {
    std::string_view value;
    size_t expected;
  } cases[] = {
      {"", none},
      {"https://gw.example/v1?a=b&c=%20#x", none},
      {"~!@$^*()[]{}|;:,.<>`", none},
      {"\x80\xC3\xA9\xFF", none},  // bytes above ASCII, valid UTF-8 or not
      {"a b", 1},
      {"a\tb", 1},
      {"\x01", 0},
      {"ab\x1F", 2},
      {"a\x7F", 1},
      {"a\"b", 1},
      {"a'b", 1},
      {"a\\b", 1},
      {"a\0b"sv, 1},
      {"ok\r\n", 2},
      {"\"'", 0},  // the first of several
  };
  for (const auto& c : cases) {
    EXPECT_EQ(firstForbiddenByte(c.value), c.expected) << ::testing::PrintToString(c.value);
  }
}

}  // namespace
}  // namespace trampoline
