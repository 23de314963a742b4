#include "unicode/properties.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace trampoline {
namespace {

#include "unicode/tables.inc"

// How many entries of the sorted table are at or below the value. The search halves the
// range without a branch on the data, which the processor cannot guess for text that is
// not ASCII.
template <class T, size_t N>
constexpr size_t countAtOrBelow(const T (&table)[N], uint32_t value) {
  const T* base = table;
  for (size_t size = N; size > 1; size -= size / 2) {
    base = base[size / 2] <= value ? base + size / 2 : base;
  }
  return static_cast<size_t>(base - table) + (*base <= value);
}

// Inside a range when an odd number of switch points lie at or below the code point.
template <class T, size_t N>
constexpr bool inRanges(const T (&edges)[N], char32_t c) {
  return countAtOrBelow(edges, c) % 2 == 1;
}

constexpr char32_t foldByRuns(char32_t c) {
  constexpr int shift = foldCountBits + 1;
  // The last run that starts at or before c.
  const uint32_t key = static_cast<uint32_t>(c) << shift | ((1u << shift) - 1);
  const size_t runs = countAtOrBelow(foldRuns, key);
  if (runs == 0) return c;
  const uint32_t run = foldRuns[runs - 1];
  const char32_t start = run >> shift;
  const char32_t count = (run >> 1 & ((1u << foldCountBits) - 1)) + 1;
  const char32_t stride = (run & 1) + 1;
  const char32_t offset = c - start;
  if (offset >= count * stride || offset % stride != 0) return c;
  return static_cast<char32_t>(static_cast<int32_t>(c) + foldDeltas[runs - 1]);
}

// ASCII, the bulk of header names and messages, is looked up in tables that the compiler
// works out from the generated ones.
constexpr std::array<char, 0x80> asciiFolds = [] {
  std::array<char, 0x80> folds{};
  for (char32_t c = 0; c < 0x80; ++c) folds[c] = static_cast<char>(foldByRuns(c));
  return folds;
}();
static_assert(
    [] {
      for (char32_t c = 0; c < 0x80; ++c)
        if (foldByRuns(c) >= 0x80) return false;
      return true;
    }(),
    "an ASCII character folds outside ASCII");

template <class T, size_t N>
constexpr std::array<uint64_t, 2> asciiMembers(const T (&edges)[N]) {
  std::array<uint64_t, 2> bits{};
  for (char32_t c = 0; c < 0x80; ++c)
    if (inRanges(edges, c)) bits[c / 64] |= uint64_t{1} << c % 64;
  return bits;
}
constexpr std::array<uint64_t, 2> asciiWhiteSpace = asciiMembers(whiteSpaceBmp);
constexpr std::array<uint64_t, 2> asciiPrintable = asciiMembers(printableBmp);

bool asciiMember(const std::array<uint64_t, 2>& bits, char32_t c) {
  return bits[c / 64] >> c % 64 & 1;
}

}  // namespace

char32_t simpleFold(char32_t c) {
  if (c < 0x80) return static_cast<char32_t>(asciiFolds[c]);
  if (c > 0x10FFFF) return c;
  return foldByRuns(c);
}

bool isWhiteSpace(char32_t c) {
  if (c < 0x80) return asciiMember(asciiWhiteSpace, c);
  return c < 0x10000 && inRanges(whiteSpaceBmp, c);
}

bool isPrintable(char32_t c) {
  if (c < 0x80) return asciiMember(asciiPrintable, c);
  return c < 0x10000 ? inRanges(printableBmp, c) : inRanges(printableAbove, c);
}

}  // namespace trampoline
