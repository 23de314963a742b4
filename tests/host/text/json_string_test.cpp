#include "text/json_string.h"

#include <gtest/gtest.h>

#include <string>

namespace trampoline {
namespace {

TEST(AppendJsonString, EscapesWhatJsonAsksAndMarksBytesThatAreNoUtf8) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"", "\"\""},
      {"plain ascii, more than eight bytes", "\"plain ascii, more than eight bytes\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("\0\x1F\x7F", 3), "\"\\u0000\\u001F\\u007F\""},
      {"caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x98\x80\""},
      {"\xFF"
       "a\xC3",
       "\"\\ufffda\\ufffd\""},
      {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate is no UTF-8
  };
  for (const auto& c : cases) {
    std::string out = "x";
    appendJsonString(out, c.text);
    EXPECT_EQ(out, "x" + c.json) << c.text;
  }
}

// Eight bytes are looked at at once: each byte that needs a look is found at every place of
// such a group and of the bytes after the last whole group.
TEST(AppendJsonString, FindsEachSpecialByteAtEveryPlace) {
  const struct {
    std::string byte;
    std::string escaped;
  } specials[] = {{"\"", "\\\""},      {"\\", "\\\\"},      {std::string(1, '\0'), "\\u0000"},
                  {"\x1F", "\\u001F"}, {"\x7F", "\\u007F"}, {"\x80", "\\ufffd"},
                  {"\xFF", "\\ufffd"}, {" ", " "},          {"~", "~"}};
  for (const auto& special : specials) {
    for (size_t length = 1; length <= 19; ++length) {
      for (size_t at = 0; at < length; ++at) {
        std::string text(length, 'a');
        text.replace(at, 1, special.byte);
        std::string expected = "\"" + std::string(at, 'a') + special.escaped +
                               std::string(length - at - 1, 'a') + "\"";
        std::string out;
        appendJsonString(out, text);
        EXPECT_EQ(out, expected) << length << " " << at;
      }
    }
  }
}

}  // namespace
}  // namespace trampoline
