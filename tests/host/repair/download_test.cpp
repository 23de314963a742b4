/*
 * Checks how a download is told to be complete: imageEnd works out from a program's headers where
 * its file must end, and looksWhole compares that end with the file's size. imageHead builds the
 * headers, so a case states little more than offsets and sizes.
 */
#include "repair/download.h"

#include <gtest/gtest.h>

#include "pe_image.h"

namespace {

using namespace trampoline::repair;
using repairtest::imageHead;
using repairtest::imageLayout;

TEST(ImageEnd, IsWhereTheLastSectionOrTheSignatureEnds) {
  // Offset and size of each section: 0x400 + 0x1000 ends at 0x1400 and 0x1400 + 0x200 at 0x1600,
  // and the larger is the end.
  const imageLayout two_sections{{{0x400, 0x1000}, {0x1400, 0x200}}};
  std::string pe_beyond = imageHead(two_sections);
  pe_beyond[0x3C] = static_cast<char>(0xF0);
  // Cuts after the first section's entry: the PE header at 0x80, 24 bytes of signature and file
  // header, 240 of optional header and 40 for one entry.
  const std::string table_cut = imageHead(two_sections).substr(0, 0x80 + 24 + 240 + 40);
  const struct {
    const char* name;
    std::string head;
    std::optional<uint64_t> expected;
  } cases[] = {
      {"two sections", imageHead(two_sections), 0x1600},
      {"sections out of order", imageHead({{{0x1400, 0x200}, {0x400, 0x1000}}}), 0x1600},
      {"an empty section is no end", imageHead({{{0x400, 0x1000}, {0x90000, 0}}}), 0x1400},
      {"signed: the certificate table comes last", imageHead({{{0x400, 0x1000}}, 0x1400, 0x2000}),
       0x3400},
      {"PE32, its directories earlier", imageHead({{{0x400, 0x1000}}, 0x1400, 0x100, 0x10B}),
       0x1500},
      {"no section: the headers", imageHead({}), 0x400},
      {"section table cut short", table_cut, std::nullopt},
      {"PE header beyond the bytes read", pe_beyond, std::nullopt},
      {"not a program", std::string(4096, 'a'), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(imageEnd(c.head), c.expected) << c.name;
}

// An unknown end is refused and not taken as zero, which any size would satisfy.
TEST(LooksWhole, AllOfItsImageAndNoWriter) {
  const struct {
    const char* name;
    downloadLook look;
    bool expected;
  } cases[] = {
      {"exactly its image", {0x1600, 1, false, 0x1600}, true},
      {"more than its image (data appended unsigned)", {0x2000, 1, false, 0x1600}, true},
      {"one byte short", {0x15FF, 1, false, 0x1600}, false},
      {"whole, but a writer holds it", {0x1600, 1, true, 0x1600}, false},
      {"headers that say nothing", {0x1600, 1, false, std::nullopt}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(looksWhole(c.look), c.expected) << c.name;
}

}  // namespace
