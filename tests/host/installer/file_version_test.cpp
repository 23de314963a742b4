#include "installer/file_version.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using trampoline::installer::fileVersion;
using trampoline::installer::fileVersionOf;
using trampoline::installer::versionText;

void put(std::string& bytes, size_t at, uint32_t value, size_t size) {
  if (bytes.size() < at + size) bytes.resize(at + size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The smallest program a resource compiler could have made: PE32+ headers, one section that
// holds the resource directory (type 16, name 1, one language) and a version resource whose
// fixed part gives the numbers.
std::string programWithVersion(uint32_t high, uint32_t low, uint32_t signature = 0xFEEF04BD) {
  std::string bytes;
  put(bytes, 0, 0x5A4D, 2);     // MZ
  put(bytes, 0x3C, 0x40, 4);    // where the PE headers are
  put(bytes, 0x40, 0x4550, 4);  // PE\0\0
  const size_t file_header = 0x44, optional_header = file_header + 20;
  put(bytes, file_header + 2, 1, 2);       // one section
  put(bytes, file_header + 16, 240, 2);    // the optional header's size, PE32+
  put(bytes, optional_header, 0x20B, 2);   // PE32+
  put(bytes, optional_header + 108, 16, 4);         // data directories
  put(bytes, optional_header + 112 + 16, 0x1000, 4);  // the resource directory's address
  put(bytes, optional_header + 112 + 20, 0x200, 4);
  const size_t section = optional_header + 240;
  put(bytes, section + 12, 0x1000, 4);  // its address in memory
  put(bytes, section + 16, 0x200, 4);   // its size in the file
  put(bytes, section + 20, 0x400, 4);   // where it is in the file
  const size_t resources = 0x400;
  put(bytes, resources + 14, 1, 2);  // the types: one
  put(bytes, resources + 16, 16, 4);
  put(bytes, resources + 20, 0x80000018, 4);
  put(bytes, resources + 0x18 + 14, 1, 2);  // the names: one
  put(bytes, resources + 0x18 + 16, 1, 4);
  put(bytes, resources + 0x18 + 20, 0x80000030, 4);
  put(bytes, resources + 0x30 + 14, 1, 2);  // the languages: one
  put(bytes, resources + 0x30 + 16, 0x409, 4);
  put(bytes, resources + 0x30 + 20, 0x48, 4);
  put(bytes, resources + 0x48, 0x1060, 4);  // the data's address and size
  put(bytes, resources + 0x48 + 4, 92, 4);
  const size_t info = resources + 0x60;
  put(bytes, info, 92, 2);
  put(bytes, info + 2, 52, 2);
  const std::u16string key = u"VS_VERSION_INFO";
  for (size_t i = 0; i < key.size(); ++i) put(bytes, info + 6 + 2 * i, key[i], 2);
  put(bytes, info + 40, signature, 4);
  put(bytes, info + 44, 0x10000, 4);
  put(bytes, info + 48, high, 4);
  put(bytes, info + 52, low, 4);
  bytes.resize(resources + 0x200, '\0');
  return bytes;
}

TEST(FileVersionOf, ReadsTheFixedPartOfTheVersionResource) {
  EXPECT_EQ(fileVersionOf(programWithVersion(0x00020001, 0x00070000)),
            (fileVersion{{2, 1, 7, 0}}));
  EXPECT_EQ(fileVersionOf(programWithVersion(0x000A0000, 0x00000003)),
            (fileVersion{{10, 0, 0, 3}}));

  const std::string sound = programWithVersion(0x00020001, 0x00070000);
  std::string no_resources = sound;
  put(no_resources, 0x44 + 20 + 108, 2, 4);  // the table of data directories ends before it
  std::string no_version_type = sound;
  put(no_version_type, 0x400 + 16, 24, 4);  // a manifest's type, and no other
  const struct {
    const char* name;
    std::string bytes;
  } refused[] = {
      {"no program", "MZ not really"},
      {"another signature in the fixed part", programWithVersion(0x00020001, 0, 0x12345678)},
      {"no resource directory", no_resources},
      {"no version resource", no_version_type},
  };
  for (const auto& c : refused) EXPECT_EQ(fileVersionOf(c.bytes), std::nullopt) << c.name;
  // Cut short anywhere before the fixed part's numbers end, it is never read past its end.
  for (size_t size = 0; size < 0x400 + 0x60 + 56; ++size) {
    EXPECT_EQ(fileVersionOf(sound.substr(0, size)), std::nullopt) << size << " bytes";
  }
}

TEST(FileVersionOf, ComparesAndReadsAsTheBuildIdentifier) {
  EXPECT_LT((fileVersion{{2, 0, 5, 0}}), (fileVersion{{2, 0, 10, 0}}));
  EXPECT_LT((fileVersion{{2, 9, 9, 9}}), (fileVersion{{3, 0, 0, 0}}));
  EXPECT_EQ(versionText(fileVersion{{2, 0, 5, 0}}), "2.0.5");
  EXPECT_EQ(versionText(fileVersion{{2, 0, 5, 1}}), "2.0.5.1");
}

}  // namespace
