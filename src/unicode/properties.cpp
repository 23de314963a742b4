#include "unicode/properties.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace trampoline {
namespace {

#include "unicode/tables.inc"

// Inside a range when an odd number of switch points lie at or below the code point.
template <class T, size_t N>
bool inRanges(const T (&edges)[N], char32_t c) {
  return (std::upper_bound(std::begin(edges), std::end(edges), c) - std::begin(edges)) % 2 == 1;
}

}  // namespace

char32_t simpleFold(char32_t c) {
  if (c > 0x10FFFF) return c;
  constexpr int shift = foldCountBits + 1;
  // The last run that starts at or before c.
  const uint32_t key = static_cast<uint32_t>(c) << shift | ((1u << shift) - 1);
  const uint32_t* run = std::upper_bound(std::begin(foldRuns), std::end(foldRuns), key);
  if (run == std::begin(foldRuns)) return c;
  --run;
  const char32_t start = *run >> shift;
  const char32_t count = (*run >> 1 & ((1u << foldCountBits) - 1)) + 1;
  const char32_t stride = (*run & 1) + 1;
  const char32_t offset = c - start;
  if (offset >= count * stride || offset % stride != 0) return c;
  return static_cast<char32_t>(static_cast<int32_t>(c) + foldDeltas[run - std::begin(foldRuns)]);
}

bool isWhiteSpace(char32_t c) {
  return c < 0x10000 && inRanges(whiteSpaceBmp, c);
}

bool isPrintable(char32_t c) {
  return c < 0x10000 ? inRanges(printableBmp, c) : inRanges(printableAbove, c);
}

}  // namespace trampoline
