/*
 * Judges whether a program file has fully arrived by comparing its size with the end its own PE
 * headers declare. imageEnd goes from the DOS header through the PE and optional headers to the
 * section table, and takes the furthest end it finds; looksWhole uses that stored result.
 */
#include "repair/download.h"

#include <algorithm>

namespace trampoline::repair {
namespace {

// Reads least significant byte first: 3C 01 gives 0x013C. Callers check the range beforehand and
// pass a width of at most 4.
uint32_t little(std::string_view bytes, size_t at, size_t width) {
  uint32_t value = 0;
  for (size_t i = width; i-- > 0;) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

constexpr size_t peHeaderOffsetAt = 0x3C;
constexpr size_t fileHeaderBytes = 20;
constexpr size_t sectionHeaderBytes = 40;
constexpr uint32_t pe32Magic = 0x10B;
constexpr uint32_t pe32PlusMagic = 0x20B;
constexpr uint32_t securityDirectory = 4;  // IMAGE_DIRECTORY_ENTRY_SECURITY: a file offset

}  // namespace

std::optional<uint64_t> imageEnd(std::string_view head) {
  if (head.size() < peHeaderOffsetAt + 4 || head.substr(0, 2) != "MZ") return std::nullopt;
  const size_t pe = little(head, peHeaderOffsetAt, 4);
  const size_t optional_at = pe + 4 + fileHeaderBytes;
  // The offset is compared first so that the subtraction cannot wrap. The 2 extra bytes are the
  // optional header's magic, read below.
  if (pe > head.size() || head.size() - pe < 4 + fileHeaderBytes + 2 ||
      head.substr(pe, 4) != std::string_view("PE\0\0", 4)) {
    return std::nullopt;
  }
  const size_t sections = little(head, pe + 4 + 2, 2);
  const size_t optional_size = little(head, pe + 4 + 16, 2);
  const size_t table_at = optional_at + optional_size;
  if (table_at + sections * sectionHeaderBytes > head.size() || optional_size < 2) {
    return std::nullopt;
  }
  const uint32_t magic = little(head, optional_at, 2);
  if (magic != pe32Magic && magic != pe32PlusMagic) return std::nullopt;
  // SizeOfHeaders sits at the same place in both forms; the data directories do not.
  uint64_t end = optional_size >= 64 ? little(head, optional_at + 60, 4) : 0;
  const size_t count_at = optional_at + (magic == pe32Magic ? 92 : 108);
  const size_t directories_at = count_at + 4;
  // The signature's entry must lie inside the optional header: in PE32 the count is at 92 and the
  // fifth entry ends at 136, so a shorter header has none.
  if (count_at + 4 <= table_at && little(head, count_at, 4) > securityDirectory &&
      directories_at + 8 * (securityDirectory + 1) <= table_at) {
    const size_t at = directories_at + 8 * securityDirectory;
    const uint32_t offset = little(head, at, 4);
    const uint32_t size = little(head, at + 4, 4);
    if (size > 0) end = std::max<uint64_t>(end, uint64_t{offset} + size);
  }
  for (size_t i = 0; i < sections; ++i) {
    const size_t at = table_at + i * sectionHeaderBytes;
    const uint32_t raw_size = little(head, at + 16, 4);
    const uint32_t raw_at = little(head, at + 20, 4);
    // Sections without raw data take no room in the file. The sum is 64-bit: data at 0x400 of size
    // 0x200 ends at 0x600.
    if (raw_size > 0) end = std::max<uint64_t>(end, uint64_t{raw_at} + raw_size);
  }
  return end;
}

// An unknown end counts as not whole; bytes beyond the end are accepted.
bool looksWhole(const downloadLook& look) {
  return !look.writerHolds && look.wholeSize && look.size >= *look.wholeSize;
}

}  // namespace trampoline::repair
