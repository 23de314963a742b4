#include "image/der.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace trampoline::image;

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out += static_cast<char>(v);
  return out;
}

TEST(DerReader, ReadsEveryLengthFormAndTrustsNone) {
  const std::string long_content(300, 'x');
  const std::string long_form = bytes({0x04, 0x82, 0x01, 0x2C}) + long_content;
  const struct {
    const char* name;
    std::string der;
    std::optional<std::string> content;  // of the first element; nothing: malformed
  } cases[] = {
      {"short form", bytes({0x02, 0x01, 0x05}), bytes({0x05})},
      {"empty content", bytes({0x05, 0x00}), ""},
      {"long form, two bytes", long_form, long_content},
      {"long form, one byte", bytes({0x04, 0x81, 0x02, 'a', 'b'}), "ab"},
      {"a length beyond the bytes", bytes({0x04, 0x03, 'a', 'b'}), std::nullopt},
      {"a long length beyond the bytes", bytes({0x04, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}),
       std::nullopt},
      {"a length of more than four bytes", bytes({0x04, 0x85, 0, 0, 0, 0, 1, 'a'}), std::nullopt},
      {"an indefinite length", bytes({0x30, 0x80, 0x00, 0x00}), std::nullopt},
      {"its length's bytes cut short", bytes({0x04, 0x82, 0x01}), std::nullopt},
      {"a tag of more than one byte", bytes({0x1F, 0x81, 0x01, 0x00}), std::nullopt},
      {"a tag alone", bytes({0x30}), std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const auto& c : cases) {
    derReader reader(c.der);
    const std::optional<derElement> read = reader.next();
    ASSERT_EQ(read.has_value(), c.content.has_value()) << c.name;
    if (!read) continue;
    EXPECT_EQ(read->content, *c.content) << c.name;
    EXPECT_EQ(read->whole, c.der) << c.name;
    EXPECT_TRUE(reader.atEnd()) << c.name;
  }
}

TEST(DerReader, ReadsOneAfterTheOtherAndOnlyTheTagAskedFor) {
  const std::string der = bytes({0x02, 0x01, 0x07, 0x30, 0x02, 0x05, 0x00});
  derReader reader(der);
  EXPECT_FALSE(reader.next(derSequence)) << "an integer comes first";
  const std::optional<derElement> number = reader.next(derInteger);
  ASSERT_TRUE(number);
  EXPECT_EQ(number->content, bytes({0x07}));
  const std::optional<derElement> sequence = reader.next(derSequence);
  ASSERT_TRUE(sequence);
  derReader inside(sequence->content);
  const std::optional<derElement> null = inside.next();
  ASSERT_TRUE(null);
  EXPECT_EQ(null->tag, 0x05);
  EXPECT_TRUE(reader.atEnd());
  EXPECT_FALSE(reader.next());
}

}  // namespace
