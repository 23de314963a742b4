/*
 * Sorts an entry into file, link or neither from plain numbers; the order of the tests decides
 * where several fit.
 */
#include "platform/entry_kind.h"

namespace trampoline {

bool isRegularFile(uint32_t attributes, uint32_t fileType) {
  using namespace fileFacts;
  return (attributes & (attributeDirectory | attributeDevice)) == 0 && fileType == typeDisk;
}

entryKind classifyEntry(uint32_t attributes, uint32_t reparseTag, uint32_t fileType) {
  using namespace fileFacts;
  const bool reparse_point = (attributes & attributeReparsePoint) != 0;
  // Tested first because a junction also carries the directory attribute and would otherwise count
  // as a directory.
  if (reparse_point && (reparseTag == tagSymlink || reparseTag == tagMountPoint)) {
    return entryKind::linkOrReparsePoint;
  }
  const bool directory_device_or_pipe =
      (attributes & (attributeDirectory | attributeDevice)) != 0 || fileType == typeChar ||
      fileType == typePipe;
  // A directory with another tag, or a deduplicated file, goes on to the plain test.
  if (reparse_point && !directory_device_or_pipe && reparseTag != tagDedup) {
    return entryKind::linkOrReparsePoint;
  }
  return isRegularFile(attributes, fileType) ? entryKind::regularFile : entryKind::notRegularFile;
}

}  // namespace trampoline
