#include "text/properties.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace trampoline {
namespace {

#include "text/tables.inc"

// How many entries of the sorted table are at or below the value. The search halves the
// range without a branch on the data, which the processor could not guess for text that is
// not ASCII.
template <class T>
constexpr size_t countAtOrBelow(const T* table, size_t count, uint32_t value) {
  if (count == 0) return 0;
  const T* base = table;
  for (size_t size = count; size > 1; size -= size / 2)
    base = base[size / 2] <= value ? base + size / 2 : base;
  return static_cast<size_t>(base - table) + (*base <= value);
}

template <class T, size_t N>
constexpr size_t countAtOrBelow(const T (&table)[N], uint32_t value) {
  return countAtOrBelow(table, N, value);
}

// Inside a range when an odd number of switch points lie at or below the offset.
constexpr bool inRanges(const uint16_t* edges, size_t count, uint32_t offset) {
  return countAtOrBelow(edges, count, offset) % 2 == 1;
}

template <size_t N>
constexpr bool inRanges(const uint16_t (&edges)[N], char32_t c) {
  return inRanges(edges, N, c);
}

// The printable switch points of the code point's plane, searched by its offset in it.
constexpr bool printableByPlanes(char32_t c) {
  const size_t plane = c >> 16;
  const size_t begin = printablePlaneStart[plane];
  return inRanges(printableEdges + begin, printablePlaneStart[plane + 1] - begin, c & 0xFFFF);
}

constexpr char32_t foldByRuns(char32_t c) {
  constexpr int shift = foldCountBits + 1;
  // The last run that starts at or before c.
  const size_t runs =
      countAtOrBelow(foldRuns, static_cast<uint32_t>(c) << shift | ((1u << shift) - 1));
  if (runs == 0) return c;
  const uint32_t run = foldRuns[runs - 1];
  const char32_t start = run >> shift;
  const char32_t count = (run >> 1 & ((1u << foldCountBits) - 1)) + 1;
  const char32_t stride = (run & 1) + 1;
  const char32_t offset = c - start;
  if (offset >= count * stride || offset % stride != 0) return c;
  return static_cast<char32_t>(static_cast<int32_t>(c) + foldDeltas[runs - 1]);
}

// ASCII, the bulk of header names and messages, is looked up in bit masks that the compiler
// works out from the generated tables.
template <class Member>
constexpr std::array<uint64_t, 2> asciiMembers(Member member) {
  std::array<uint64_t, 2> bits{};
  for (char32_t c = 0; c < 0x80; ++c)
    if (member(c)) bits[c / 64] |= uint64_t{1} << c % 64;
  return bits;
}

bool asciiMember(const std::array<uint64_t, 2>& bits, char32_t c) {
  return bits[c / 64] >> c % 64 & 1;
}

// The ASCII characters that fold all fold by the same distance, and stay ASCII (the
// capital letters).
constexpr std::array<uint64_t, 2> asciiFolding =
    asciiMembers([](char32_t c) { return foldByRuns(c) != c; });
constexpr char32_t asciiFoldDistance = foldByRuns('A') - 'A';
static_assert([] {
  for (char32_t c = 0; c < 0x80; ++c)
    if (foldByRuns(c) >= 0x80 || (foldByRuns(c) != c && foldByRuns(c) != c + asciiFoldDistance))
      return false;
  return true;
}());

constexpr std::array<uint64_t, 2> asciiWhiteSpace =
    asciiMembers([](char32_t c) { return inRanges(whiteSpaceBmp, c); });
constexpr std::array<uint64_t, 2> asciiPrintable =
    asciiMembers([](char32_t c) { return printableByPlanes(c); });

}  // namespace

char32_t simpleFold(char32_t c) {
  if (c < 0x80) return asciiMember(asciiFolding, c) ? c + asciiFoldDistance : c;
  if (c > 0x10FFFF) return c;
  return foldByRuns(c);
}

bool isWhiteSpace(char32_t c) {
  if (c < 0x80) return asciiMember(asciiWhiteSpace, c);
  return c < 0x10000 && inRanges(whiteSpaceBmp, c);
}

bool isPrintable(char32_t c) {
  if (c < 0x80) return asciiMember(asciiPrintable, c);
  return c <= 0x10FFFF && printableByPlanes(c);
}

bool misleadsInURL(char32_t c) {
  if (c < 0x10000) return inRanges(misleadingBmp, c);
  return countAtOrBelow(misleadingAstral, static_cast<uint32_t>(c)) % 2 == 1;
}

char lookalikeDelimiter(char32_t c) {
  // A code point beyond the table's 16 bits is above every entry, and equals none.
  const size_t at = countAtOrBelow(lookalikePoints, static_cast<uint32_t>(c));
  return at != 0 && lookalikePoints[at - 1] == c ? lookalikeMarks[at - 1] : '\0';
}

}  // namespace trampoline
