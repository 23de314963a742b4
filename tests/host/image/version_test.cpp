/*
 * Checks that versionOf finds the four version numbers in a program's resources and refuses bytes
 * where any link of the way to them is missing, and that versions compare and print as expected.
 * The programs come from programWithVersion, and damaged ones are altered copies.
 */
#include "image/pe.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/fake_files.h"

namespace {

using installertest::programWithVersion;
using installertest::put;
using trampoline::image::fileVersion;
using trampoline::image::versionOf;
using trampoline::image::versionText;

TEST(VersionOf, ReadsTheFixedPartOfTheVersionResource) {
  // Each 32-bit value holds two numbers, the high half first: 0x00020001 gives 2 and 1, 0x00070000
  // gives 7 and 0.
  EXPECT_EQ(versionOf(programWithVersion(0x00020001, 0x00070000)), (fileVersion{{2, 1, 7, 0}}));
  EXPECT_EQ(versionOf(programWithVersion(0x000A0000, 0x00000003)), (fileVersion{{10, 0, 0, 3}}));

  const std::string sound = programWithVersion(0x00020001, 0x00070000);
  std::string no_resources = sound;
  // Resources are directory 2, counted from 0, so a count of 2 leaves it outside the table.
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
  for (const auto& c : refused) EXPECT_EQ(versionOf(c.bytes), std::nullopt) << c.name;
  // Cut short anywhere before the fixed part's numbers end, it is never read past its end.
  for (size_t size = 0; size < 0x400 + 0x60 + 56; ++size) {
    EXPECT_EQ(versionOf(sound.substr(0, size)), std::nullopt) << size << " bytes";
  }
}

TEST(VersionOf, ComparesAndReadsAsTheBuildIdentifier) {
  // Compared as numbers: as text, "10" would sort before "5".
  EXPECT_LT((fileVersion{{2, 0, 5, 0}}), (fileVersion{{2, 0, 10, 0}}));
  EXPECT_LT((fileVersion{{2, 9, 9, 9}}), (fileVersion{{3, 0, 0, 0}}));
  // A fourth number of 0 is left out of the text, and any other is kept, as the next line shows.
  EXPECT_EQ(versionText(fileVersion{{2, 0, 5, 0}}), "2.0.5");
  EXPECT_EQ(versionText(fileVersion{{2, 0, 5, 1}}), "2.0.5.1");
}

}  // namespace
