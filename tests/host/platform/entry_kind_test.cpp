/*
 * Checks how an entry's attributes, reparse tag and file type decide whether it counts as a plain
 * file. classifyEntry judges the entry itself and so tells links apart, while isRegularFile gets
 * no tag and goes by attributes and type. Both take plain numbers, so the tables need no real
 * links, pipes or devices.
 */
#include "platform/entry_kind.h"

#include <gtest/gtest.h>

namespace trampoline {
namespace {

using namespace fileFacts;

constexpr uint32_t archive = 0x20;               // FILE_ATTRIBUTE_ARCHIVE
constexpr uint32_t readOnly = 0x1;               // FILE_ATTRIBUTE_READONLY
// On a file with the reparse attribute, this tag and the two below give linkOrReparsePoint; of the
// tags tried, the deduplication one alone leaves such a file regular.
constexpr uint32_t tagCloud = 0x9000001A;        // IO_REPARSE_TAG_CLOUD_6
constexpr uint32_t tagAppExecLink = 0x8000001B;  // IO_REPARSE_TAG_APPEXECLINK
constexpr uint32_t tagWof = 0x80000017;          // IO_REPARSE_TAG_WOF

// The rows pin which fact wins. A pipe or a device stays notRegularFile even with a cloud tag. A
// symbolic-link or mount-point tag gives linkOrReparsePoint even on a directory, whereas a
// directory with the cloud or deduplication tag is notRegularFile. The tag counts only beside the
// reparse attribute: archive with tagSymlink alone is still a regular file.
TEST(ClassifyEntry, TellsLinksAndIrregularEntriesFromRegularFiles) {
  const struct {
    const char* what;
    uint32_t attributes;
    uint32_t tag;
    uint32_t type;
    entryKind expected;
  } cases[] = {
      {"plain file", archive, 0, typeDisk, entryKind::regularFile},
      {"read-only file", readOnly, 0, typeDisk, entryKind::regularFile},
      {"no attributes at all", 0, 0, typeDisk, entryKind::regularFile},
      {"file symbolic link", archive | attributeReparsePoint, tagSymlink, typeDisk,
       entryKind::linkOrReparsePoint},
      {"directory symbolic link", attributeDirectory | attributeReparsePoint, tagSymlink, typeDisk,
       entryKind::linkOrReparsePoint},
      {"junction", attributeDirectory | attributeReparsePoint, tagMountPoint, typeDisk,
       entryKind::linkOrReparsePoint},
      {"mount point tag on a file", attributeReparsePoint, tagMountPoint, typeDisk,
       entryKind::linkOrReparsePoint},
      {"deduplicated file", archive | attributeReparsePoint, tagDedup, typeDisk,
       entryKind::regularFile},
      {"cloud placeholder file", archive | attributeReparsePoint, tagCloud, typeDisk,
       entryKind::linkOrReparsePoint},
      {"app execution alias", attributeReparsePoint, tagAppExecLink, typeDisk,
       entryKind::linkOrReparsePoint},
      {"compressed system file", attributeReparsePoint, tagWof, typeDisk,
       entryKind::linkOrReparsePoint},
      {"reparse point with tag 0", attributeReparsePoint, 0, typeDisk,
       entryKind::linkOrReparsePoint},
      {"cloud directory", attributeDirectory | attributeReparsePoint, tagCloud, typeDisk,
       entryKind::notRegularFile},
      {"deduplicated directory", attributeDirectory | attributeReparsePoint, tagDedup, typeDisk,
       entryKind::notRegularFile},
      {"directory", attributeDirectory, 0, typeDisk, entryKind::notRegularFile},
      {"symbolic-link tag without the reparse attribute", archive, tagSymlink, typeDisk,
       entryKind::regularFile},
      {"device attribute", attributeDevice, 0, typeDisk, entryKind::notRegularFile},
      {"device attribute with a reparse tag", attributeDevice | attributeReparsePoint, tagCloud,
       typeDisk, entryKind::notRegularFile},
      {"character device", 0, 0, typeChar, entryKind::notRegularFile},
      {"pipe", 0, 0, typePipe, entryKind::notRegularFile},
      {"pipe with a reparse attribute", attributeReparsePoint, tagCloud, typePipe,
       entryKind::notRegularFile},
      {"unknown type", 0, 0, typeUnknown, entryKind::notRegularFile},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classifyEntry(c.attributes, c.tag, c.type), c.expected) << c.what;
  }
}

// Attributes and type must both fit: a directory fails though it is on a disk, and an archive file
// fails once its type is a pipe. The reparse attribute does no harm here, though classifyEntry
// turns down the same attributes when the tag is a cloud one.
TEST(RegularFileKind, IsAFileOnADisk) {
  EXPECT_TRUE(isRegularFile(archive, typeDisk));
  EXPECT_TRUE(isRegularFile(archive | attributeReparsePoint, typeDisk));  // links followed
  EXPECT_FALSE(isRegularFile(attributeDirectory, typeDisk));
  EXPECT_FALSE(isRegularFile(attributeDevice, typeDisk));
  EXPECT_FALSE(isRegularFile(archive, typeChar));
  EXPECT_FALSE(isRegularFile(archive, typePipe));
}

}  // namespace
}  // namespace trampoline
