#include "config/route.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace trampoline {
namespace {

// Header lines of `units` UTF-16 units joined: full lines of 4000 bytes, the last one
// shorter, each value of "\xC3\xBC" (one unit in two bytes) so that bytes and units differ.
headerSet linesJoinedTo(size_t units) {
  headerSet set;
  for (int i = 0; units > 0; ++i) {
    const std::string name = "X-" + std::to_string(i) + ": ";
    const size_t take = std::min<size_t>(units, 2000);
    std::string line = name;
    for (size_t u = name.size(); u < take; ++u) line += "\xC3\xBC";
    EXPECT_FALSE(set.set(line).refused()) << i;
    units -= take;
    if (units > 0) --units;  // the line feed before the next line
  }
  return set;
}

TEST(HandOffOfHeaders, CountsTheJoinedLinesInUtf16UnitsAgainstWhatAVariableHolds) {
  const struct {
    size_t units;
    bool fits;
  } cases[] = {
      {0, true}, {100, true}, {longestVariableValue, true}, {longestVariableValue + 1, false}};
  for (const auto& c : cases) {
    const headerSet set = linesJoinedTo(c.units);
    const headerHandOff handOff = handOffOfHeaders(set);
    EXPECT_EQ(handOff.units, c.units);
    EXPECT_EQ(handOff.fits, c.fits) << c.units;
    EXPECT_EQ(handOff.units, utf16Length(set.join()));
  }
}

}  // namespace
}  // namespace trampoline
