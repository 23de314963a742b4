#include "unicode/properties.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace trampoline {
namespace {

#include "unicode/tables.inc"

// How many of the `size` sorted entries from `first` on are at or below the value. The
// search halves the range without a branch on the data, which the processor could not
// guess for text that is not ASCII.
template <class T>
constexpr size_t countAtOrBelow(const T* first, size_t size, uint32_t value) {
  if (size == 0) return 0;
  const T* base = first;
  for (; size > 1; size -= size / 2) base = base[size / 2] <= value ? base + size / 2 : base;
  return static_cast<size_t>(base - first) + (*base <= value);
}

// Characters of one or two UTF-8 bytes, below U+0800, are most of what names and messages
// hold. For each block of 64 of them, the index says how many entries of a table lie
// before the block, so that a search for one of them looks only at the block's entries.
constexpr char32_t indexedEnd = 0x800;
constexpr char32_t blockSize = 64;
using blockIndex = std::array<uint8_t, indexedEnd / blockSize + 1>;

// `key` gives the value that the table is searched for to find a code point.
template <class T, size_t N, class Key>
constexpr blockIndex indexBlocks(const T (&table)[N], Key key) {
  blockIndex before{};
  for (size_t block = 1; block < before.size(); ++block)
    before[block] = static_cast<uint8_t>(countAtOrBelow(table, N, key(block * blockSize - 1)));
  return before;
}

template <class T, size_t N>
constexpr size_t countAtOrBelow(const T (&table)[N], const blockIndex& before, char32_t c,
                                uint32_t value) {
  if (c >= indexedEnd) return countAtOrBelow(table, N, value);
  const size_t block = c / blockSize;
  return before[block] +
         countAtOrBelow(table + before[block], before[block + 1] - before[block], value);
}

// Inside a range when an odd number of switch points lie at or below the code point.
template <class T, size_t N>
constexpr bool inRanges(const T (&edges)[N], char32_t c) {
  return countAtOrBelow(edges, N, c) % 2 == 1;
}

constexpr auto codepointKey = [](char32_t c) { return static_cast<uint32_t>(c); };
constexpr blockIndex printableBlocks = indexBlocks(printableBmp, codepointKey);
static_assert(countAtOrBelow(printableBmp, std::size(printableBmp), indexedEnd) < 0x100);

// The fold runs are searched for the last one that starts at or before the code point.
constexpr int foldShift = foldCountBits + 1;
constexpr auto foldKey = [](char32_t c) {
  return static_cast<uint32_t>(c) << foldShift | ((1u << foldShift) - 1);
};
constexpr blockIndex foldBlocks = indexBlocks(foldRuns, foldKey);
static_assert(countAtOrBelow(foldRuns, std::size(foldRuns), foldKey(indexedEnd)) < 0x100);

constexpr char32_t foldByRuns(char32_t c) {
  const size_t runs = countAtOrBelow(foldRuns, foldBlocks, c, foldKey(c));
  if (runs == 0) return c;
  const uint32_t run = foldRuns[runs - 1];
  const char32_t start = run >> foldShift;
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

// The ASCII characters that fold all fold by the same distance (the capital letters).
constexpr std::array<uint64_t, 2> asciiFolding =
    asciiMembers([](char32_t c) { return foldByRuns(c) != c; });
constexpr char32_t asciiFoldDistance = foldByRuns('A') - 'A';
static_assert([] {
  for (char32_t c = 0; c < 0x80; ++c)
    if (foldByRuns(c) != c && foldByRuns(c) != c + asciiFoldDistance) return false;
  return true;
}());

constexpr std::array<uint64_t, 2> asciiWhiteSpace =
    asciiMembers([](char32_t c) { return inRanges(whiteSpaceBmp, c); });
constexpr std::array<uint64_t, 2> asciiPrintable =
    asciiMembers([](char32_t c) { return inRanges(printableBmp, c); });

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
  if (c >= 0x10000) return inRanges(printableAbove, c);
  return countAtOrBelow(printableBmp, printableBlocks, c, c) % 2 == 1;
}

}  // namespace trampoline
