#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <winioctl.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "win32/system_message.h"

// Symbolic links, junctions and hard links made for real, the way a user or another
// program makes them. Each maker says why it made no link, so that a test skips with what
// the system did: Wine (8 and 10) refuses junctions (error 50), and its CreateSymbolicLinkW
// returns TRUE and makes nothing, which only a look at the path shows.
namespace testsupport {

#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif

// Why the system would not make a link: empty when it did.
inline std::string refusal(const char* what) {
  const DWORD code = GetLastError();
  return std::string("the system refused to make ") + what + " (error " + std::to_string(code) +
         ": " + trampoline::win32::systemMessage(code) + ")";
}

// A symbolic link at link to the file or directory target. Without the privilege to make
// links it needs Developer Mode, which the flag asks for; a system that has neither says so.
inline std::string makeSymbolicLink(const std::wstring& link, const std::wstring& target,
                                    bool directory = false) {
  const DWORD flags =
      SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (directory ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), flags)) {
    return refusal("a symbolic link") +
           "; Developer Mode or an administrator's rights let a user make them";
  }
  const DWORD attributes = GetFileAttributesW(link.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return "";
  return "the system said it made a symbolic link, but the path is " +
         std::string(attributes == INVALID_FILE_ATTRIBUTES ? "not there" : "no reparse point");
}

// The mount-point reparse buffer of a junction (REPARSE_DATA_BUFFER's MountPointReparseBuffer):
// the target in the system's form (\??\C:\...) and as printed, each ended by a NUL.
inline std::vector<unsigned char> mountPointBuffer(const std::wstring& target) {
  const std::wstring substitute = L"\\??\\" + target;
  const size_t substitute_bytes = substitute.size() * sizeof(wchar_t);
  const size_t print_bytes = target.size() * sizeof(wchar_t);
  const size_t data_length =
      4 * sizeof(WORD) + substitute_bytes + print_bytes + 2 * sizeof(wchar_t);
  std::vector<unsigned char> buffer(8 + data_length, 0);
  auto put32 = [&](size_t at, DWORD value) { memcpy(buffer.data() + at, &value, 4); };
  auto put16 = [&](size_t at, size_t value) {
    const WORD word = static_cast<WORD>(value);
    memcpy(buffer.data() + at, &word, 2);
  };
  put32(0, IO_REPARSE_TAG_MOUNT_POINT);
  put16(4, data_length);                          // ReparseDataLength
  put16(8, 0);                                    // SubstituteNameOffset
  put16(10, substitute_bytes);                    // SubstituteNameLength
  put16(12, substitute_bytes + sizeof(wchar_t));  // PrintNameOffset
  put16(14, print_bytes);                         // PrintNameLength
  memcpy(buffer.data() + 16, substitute.c_str(), substitute_bytes);
  memcpy(buffer.data() + 16 + substitute_bytes + sizeof(wchar_t), target.c_str(), print_bytes);
  return buffer;
}

// A junction at link (a new, empty directory) to the directory target, a full path. Any
// user may make one in a directory of their own: no privilege is needed.
inline std::string makeJunction(const std::wstring& link, const std::wstring& target) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) return refusal("the junction's directory");
  HANDLE directory =
      CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return refusal("a junction (open)");
  std::vector<unsigned char> buffer = mountPointBuffer(target);
  DWORD returned = 0;
  const BOOL made =
      DeviceIoControl(directory, FSCTL_SET_REPARSE_POINT, buffer.data(),
                      static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
  std::string why = made ? "" : refusal("a junction");
  CloseHandle(directory);
  return why;
}

inline std::string makeHardLink(const std::wstring& link, const std::wstring& target) {
  return CreateHardLinkW(link.c_str(), target.c_str(), nullptr) ? "" : refusal("a hard link");
}

}  // namespace testsupport
