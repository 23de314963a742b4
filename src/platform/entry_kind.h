#pragma once

#include <cstdint>

namespace trampoline {

// The Windows values the kind decisions rest on, kept here because this code is built
// without windows.h.
namespace fileFacts {
inline constexpr uint32_t attributeDirectory = 0x10;      // FILE_ATTRIBUTE_DIRECTORY
inline constexpr uint32_t attributeDevice = 0x40;         // FILE_ATTRIBUTE_DEVICE
inline constexpr uint32_t attributeReparsePoint = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT
inline constexpr uint32_t tagMountPoint = 0xA0000003;     // IO_REPARSE_TAG_MOUNT_POINT
inline constexpr uint32_t tagSymlink = 0xA000000C;        // IO_REPARSE_TAG_SYMLINK
inline constexpr uint32_t tagDedup = 0x80000013;          // IO_REPARSE_TAG_DEDUP
inline constexpr uint32_t typeUnknown = 0x0000;           // FILE_TYPE_UNKNOWN
inline constexpr uint32_t typeDisk = 0x0001;              // FILE_TYPE_DISK
inline constexpr uint32_t typeChar = 0x0002;              // FILE_TYPE_CHAR
inline constexpr uint32_t typePipe = 0x0003;              // FILE_TYPE_PIPE
}  // namespace fileFacts

enum class entryKind {
  regularFile,
  linkOrReparsePoint,  // a symbolic link, a junction or mount point, or another reparse point
  notRegularFile,      // a directory, a device or a pipe
};

// What an entry is, from its attributes, its reparse tag (meaningful only with the
// reparse-point attribute) and the file type of a handle to it. A deduplicated file is an
// ordinary file whose data the volume stores elsewhere.
entryKind classifyEntry(uint32_t attributes, uint32_t reparseTag, uint32_t fileType);

// Neither a directory, nor a device, nor a pipe: a file on a disk.
bool isRegularFile(uint32_t attributes, uint32_t fileType);

}  // namespace trampoline
