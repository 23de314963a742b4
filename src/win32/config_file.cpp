/*
 * Answers questions about a path and reads its file through Win32 handles. One path opens the
 * entry itself, without following a link at its end, and reports its status or identity; the other
 * opens what the path leads to and reads its bytes. Both build identities the same way, so the
 * entry that was looked at can be compared with the file that was opened. Failed calls come back
 * as error results, except where only an identity is asked for.
 */
#include "win32/config_file.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "config/entry_kind.h"
#include "win32/handle.h"
#include "win32/system_message.h"
#include "win32/utf16.h"
#include "win32/windows_platform.h"

namespace trampoline::win32 {
namespace {

// Status fields hold the numbers Windows returns, unconverted, so a constant that differed would
// misjudge entries; a mismatch stops the build instead.
static_assert(fileFacts::attributeDirectory == FILE_ATTRIBUTE_DIRECTORY);
static_assert(fileFacts::attributeDevice == FILE_ATTRIBUTE_DEVICE);
static_assert(fileFacts::attributeReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT);
static_assert(fileFacts::tagMountPoint == IO_REPARSE_TAG_MOUNT_POINT);
static_assert(fileFacts::tagSymlink == IO_REPARSE_TAG_SYMLINK);
static_assert(fileFacts::tagDedup == IO_REPARSE_TAG_DEDUP);
static_assert(fileFacts::typeUnknown == FILE_TYPE_UNKNOWN);
static_assert(fileFacts::typeDisk == FILE_TYPE_DISK);
static_assert(fileFacts::typeChar == FILE_TYPE_CHAR);
static_assert(fileFacts::typePipe == FILE_TYPE_PIPE);

// Others may read, write, rename or delete the file meanwhile; the guards catch the result.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool notFound(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_BAD_NETPATH;
}

// A handle to the entry itself, for its status only: no access rights, a link at the last
// element opened as the link, a directory opened as well as a file.
handle openEntry(const std::string& path) {
  return handle(CreateFileW(toWide(path).c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

fileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return fileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 5
// give 4294967301.
uint64_t sizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

class windowsOpenFile final : public openFile {
 public:
  explicit windowsOpenFile(handle file) : file_(std::move(file)) {}

  result<fileStatus> status() override {
    fileStatus status;
    status.fileType = GetFileType(file_.get());
    // Devices and pipes have no file information; their type alone refuses them.
    if (status.fileType != FILE_TYPE_DISK) return status;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file_.get(), &info)) {
      return lastError("GetFileInformationByHandle");
    }
    status.attributes = info.dwFileAttributes;
    status.size = sizeOf(info);
    status.identity = identityOf(info);
    return status;
  }

  // Reads on from the handle's current position, so a second call continues where the first ended.
  // A result shorter than the limit means the end was reached.
  result<std::string> read(size_t limit) override {
    std::string text(limit, '\0');
    size_t filled = 0;
    while (filled < limit) {
      DWORD got = 0;
      // ReadFile takes a 32-bit count. The minimum is taken before the cast: 4294967297 bytes are
      // asked for as 4294967295, then 2, not cut to 1.
      const DWORD want = static_cast<DWORD>(std::min<size_t>(limit - filled, MAXDWORD));
      if (!ReadFile(file_.get(), text.data() + filled, want, &got, nullptr)) {
        const DWORD code = GetLastError();
        if (code == ERROR_HANDLE_EOF) break;
        return systemError("ReadFile", code);
      }
      // Success with no bytes is the usual end of a file; without this the loop would never
      // finish.
      if (got == 0) break;
      filled += got;
    }
    text.resize(filled);
    return text;
  }

 private:
  handle file_;
};

}  // namespace

// An empty optional means nothing is there; any other failure to open, such as denied access, is
// an error.
result<std::optional<fileStatus>> windowsConfigFiles::entryStatus(const std::string& path) {
  handle entry = openEntry(path);
  if (!entry) {
    const DWORD code = GetLastError();
    if (notFound(code)) return std::optional<fileStatus>();
    return systemError("CreateFileW", code);
  }
  fileStatus status;
  status.fileType = GetFileType(entry.get());
  if (status.fileType != FILE_TYPE_DISK) return std::optional<fileStatus>(status);

  FILE_ATTRIBUTE_TAG_INFO tag;
  if (!GetFileInformationByHandleEx(entry.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
    return lastError("GetFileInformationByHandleEx");
  }
  // This structure carries no reparse tag, hence two queries, both on one handle so that a rename
  // between them cannot mix two entries.
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(entry.get(), &info)) {
    return lastError("GetFileInformationByHandle");
  }
  status.attributes = tag.FileAttributes;
  status.reparseTag = tag.ReparseTag;
  status.size = sizeOf(info);
  status.identity = identityOf(info);
  return std::optional<fileStatus>(status);
}

// Without the flags of openEntry, a link is followed to its target and a directory fails to open.
result<std::unique_ptr<openFile>> windowsConfigFiles::openForReading(const std::string& path) {
  handle file(CreateFileW(toWide(path).c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return lastError("CreateFileW");
  return std::unique_ptr<openFile>(new windowsOpenFile(std::move(file)));
}

std::optional<fileIdentity> windowsConfigFiles::entryIdentity(const std::string& path) {
  handle entry = openEntry(path);
  BY_HANDLE_FILE_INFORMATION info;
  if (!entry || !GetFileInformationByHandle(entry.get(), &info)) return std::nullopt;
  return identityOf(info);
}

result<std::string> windowsPlatform::readConfigFile(const std::string& path) {
  windowsConfigFiles files;
  // Qualified, because the bare name would find this member function first.
  return trampoline::readConfigFile(files, path);
}

}  // namespace trampoline::win32
