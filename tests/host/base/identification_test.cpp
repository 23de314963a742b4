/*
 * Checks the two questions asked to recognise a trampoline's file: whether its bytes carry the
 * identification marker, and whether its size allows it to be one at all.
 */
#include "base/identification.h"

#include <gtest/gtest.h>

#include <string>

#include "base/build_info.h"

namespace {

using namespace trampoline;

TEST(CarriesIdentificationMarker, FindsTheWholeMarkerAnywhereAndNothingLess) {
  const std::string marker = identificationMarker;
  // The UTF-16 row gives its length of 10 because a plain literal would stop at the first NUL,
  // after "M". The near miss stands directly before a whole marker, which must still be found.
  const struct {
    const char* name;
    std::string bytes;
    bool expected;
  } cases[] = {
      {"the marker alone", marker, true},
      {"at the start", marker + std::string(100, '\0'), true},
      {"at the end", std::string(100, 'M') + marker, true},
      {"after a near miss", "MURVO-CLAUDE-TRAMPOLINE::do-not" + marker, true},
      {"empty", "", false},
      {"one byte short", marker.substr(0, marker.size() - 1), false},
      {"its last byte changed", marker.substr(0, marker.size() - 1) + "2", false},
      {"only first bytes", std::string(1000, 'M'), false},
      {"as UTF-16", std::string("M\0U\0R\0V\0O\0", 10), false},
  };
  for (const auto& c : cases) EXPECT_EQ(carriesIdentificationMarker(c.bytes), c.expected) << c.name;
}

// The bound is inclusive: largestTrampolineSize itself passes and one byte more does not.
TEST(MayBeTrampoline, OnlyAFileNoLargerThanATrampolineCouldBeIsLookedInto) {
  EXPECT_TRUE(mayBeTrampoline(0));
  EXPECT_TRUE(mayBeTrampoline(64 * 1024));
  EXPECT_TRUE(mayBeTrampoline(largestTrampolineSize));
  EXPECT_FALSE(mayBeTrampoline(largestTrampolineSize + 1));
  EXPECT_FALSE(mayBeTrampoline(319ull << 20));  // Claude Code
}

}  // namespace
