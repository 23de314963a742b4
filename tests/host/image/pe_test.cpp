/*
 * Checks what headersOf reads from PE headers built in memory: the subsystem, where the sections
 * and the whole image end, the certificate span, and the offsets of two fields the image digest
 * leaves out. imageHead supplies a well-formed head, and most damaged rows alter one field in a
 * copy of it, so a failing row points at one property. summary narrows a result to the compared
 * fields, and bytes that must be refused are expected as nullopt. The section data the table
 * describes is not in the bytes, so the ends must come from the headers alone.
 */
#include "image/pe.h"

#include <gtest/gtest.h>

#include "pe_image.h"

namespace {

using namespace trampoline::image;
using imagetest::imageHead;
using imagetest::imageLayout;
using imagetest::put;

// What of the headers each row holds to: nothing for bytes that are no program.
struct expectedHeaders {
  uint16_t subsystem;
  uint64_t sectionsEnd, imageEnd;
  std::optional<fileSpan> certificates;
};

// Passes a refusal on as nullopt, so one table can hold both accepted and refused heads. The two
// digest offsets are left out here because the second test checks them.
std::optional<expectedHeaders> summary(std::string_view head) {
  const std::optional<peHeaders> found = headersOf(head);
  if (!found) return std::nullopt;
  return expectedHeaders{found->subsystem, found->sectionsEnd, found->imageEnd,
                         found->certificates};
}

// EXPECT_EQ compares the optionals, which needs an equality for the struct inside them.
bool operator==(const expectedHeaders& a, const expectedHeaders& b) {
  return a.subsystem == b.subsystem && a.sectionsEnd == b.sectionsEnd && a.imageEnd == b.imageEnd &&
         a.certificates == b.certificates;
}

TEST(HeadersOf, ReadsKindAndWhereTheImageEnds) {
  // The later section starts at 0x1400 and is 0x200 long, so sections and image both end at
  // 0x1600. A certificate table moves the image end alone: 0x1400 + 0x2000 gives 0x3400 in the
  // signed row.
  const imageLayout two_sections{{{0x400, 0x1000}, {0x1400, 0x200}}};
  const std::string sound = imageHead(two_sections);
  // Works on a fresh copy each time, so no row sees another row's damage.
  const auto changed = [&sound](size_t at, uint32_t value, size_t width) {
    std::string bytes = sound;
    put(bytes, at, value, width);
    return bytes;
  };
  const size_t pe = 0x80, optional_at = pe + 24;
  std::string gui = sound;
  put(gui, optional_at + 68, 2, 2);
  std::string unsigned_pe32 = imageHead({{{0x400, 0x1000}}, 0, 0, 0x10B});
  const struct {
    const char* name;
    std::string head;
    std::optional<expectedHeaders> expected;
  } cases[] = {
      {"two sections", sound, expectedHeaders{3, 0x1600, 0x1600, std::nullopt}},
      {"a GUI program", gui, expectedHeaders{2, 0x1600, 0x1600, std::nullopt}},
      {"sections out of order", imageHead({{{0x1400, 0x200}, {0x400, 0x1000}}}),
       expectedHeaders{3, 0x1600, 0x1600, std::nullopt}},
      {"an empty section is no end", imageHead({{{0x400, 0x1000}, {0x90000, 0}}}),
       expectedHeaders{3, 0x1400, 0x1400, std::nullopt}},
      {"signed: the certificate table comes last", imageHead({{{0x400, 0x1000}}, 0x1400, 0x2000}),
       expectedHeaders{3, 0x1400, 0x3400, fileSpan{0x1400, 0x2000}}},
      {"PE32, its directories earlier", imageHead({{{0x400, 0x1000}}, 0x1400, 0x100, 0x10B}),
       expectedHeaders{3, 0x1400, 0x1500, fileSpan{0x1400, 0x100}}},
      {"PE32 unsigned", unsigned_pe32, expectedHeaders{3, 0x1400, 0x1400, std::nullopt}},
      {"no section: the headers", imageHead({}), expectedHeaders{3, 0x400, 0x400, std::nullopt}},
      {"four data directories: no certificate table, whatever lies after them",
       changed(optional_at + 108, 4, 4), expectedHeaders{3, 0x1600, 0x1600, std::nullopt}},
      {"section table cut short", sound.substr(0, sound.size() - 1), std::nullopt},
      {"an optional header too small for its directories' count", changed(pe + 4 + 16, 100, 2),
       std::nullopt},
      {"a magic that is neither PE32 nor PE32+", changed(optional_at, 0x107, 2), std::nullopt},
      {"more sections than a loader takes", changed(pe + 4 + 2, 97, 2), std::nullopt},
      {"PE header beyond the bytes read", changed(0x3C, 0xF000, 4), std::nullopt},
      {"PE header at the very end", changed(0x3C, static_cast<uint32_t>(sound.size()), 4),
       std::nullopt},
      {"no PE signature", changed(pe + 1, 'X', 1), std::nullopt},
      // "PE" alone is no signature: the two zero bytes belong to it (an "NE" or "LE" header of
      // an older format may sit where a PE header would).
      {"PE with a third byte set", changed(pe + 2, 'L', 1), std::nullopt},
      {"PE with a fourth byte set", changed(pe + 3, 1, 1), std::nullopt},
      {"not a program", std::string(4096, 'a'), std::nullopt},
      {"MZ alone", "MZ", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(summary(c.head), c.expected) << c.name;
  // Cut anywhere before the section table's end, the headers are never read past the bytes.
  for (size_t size = 0; size < sound.size(); ++size) {
    // The sound head is 128 + 24 + 240 + 2 * 40 = 472 bytes, so this tries 0 to 471 bytes and
    // expects a refusal each time.
    EXPECT_EQ(headersOf(sound.substr(0, size)), std::nullopt) << size << " bytes";
  }
}

TEST(HeadersOf, FindsTheFieldsTheImageDigestSkips) {
  for (const uint16_t magic : {uint16_t{0x20B}, uint16_t{0x10B}}) {
    const std::optional<peHeaders> found =
        headersOf(imageHead({{{0x400, 0x1000}}, 0x1400, 0x100, magic}));
    // Must be an assertion that ends the test, since the lines below dereference the result.
    ASSERT_TRUE(found) << magic;
    EXPECT_EQ(found->checksumAt, 0x80u + 24 + 64) << magic;
    // The certificate table is directory 4 at 8 bytes an entry, hence the 32. The directories
    // start 16 bytes earlier in PE32, which puts the entry at 296 for PE32+ and at 280 for PE32,
    // while the checksum stays at 216 in both.
    EXPECT_EQ(found->certificateEntryAt, 0x80u + 24 + (magic == 0x20B ? 112 : 96) + 32) << magic;
  }
}

}  // namespace
