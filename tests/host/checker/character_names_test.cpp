#include "checker/character_names.h"

#include <gtest/gtest.h>

#include "config/base_url.h"

namespace trampoline::checker {
namespace {

// Every character the URL rule refuses has its name, and no other character has one.
TEST(CharacterName, NamesExactlyTheCharactersTheURLRuleRefuses) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    ASSERT_EQ(characterName(c).empty(), !misleadsInURL(c)) << std::hex << static_cast<uint32_t>(c);
  }
  EXPECT_EQ(characterName(0x202E), "RIGHT-TO-LEFT OVERRIDE");
}

}  // namespace
}  // namespace trampoline::checker
