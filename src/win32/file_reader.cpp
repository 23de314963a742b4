#include "win32/file_reader.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "platform/entry_kind.h"
#include "win32/file_identity.h"
#include "win32/handle.h"
#include "win32/system_message.h"
#include "win32/utf16.h"
#include "win32/windows_platform.h"

namespace trampoline::win32 {
namespace {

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

// A handle without access rights, for status only, keeps nobody out.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The open file keeps writers out until it is closed; renaming or deleting it stays
// possible, and the identity guard catches that.
constexpr DWORD shareWithoutWriters = FILE_SHARE_READ | FILE_SHARE_DELETE;

bool notFound(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_BAD_NETPATH;
}

// A handle to the entry itself, for its status only: no access rights, a link at the last
// element opened as the link, a directory opened as well as a file.
handle openEntry(const std::string& path) {
  return handle(CreateFileW(toWide(path).c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Which facts a status is taken for: the reparse tag is of use only for a handle to the
// entry itself, and the identity, the costliest fact, not for a look after the read.
enum class facts { ofEntry, ofOpenFile, ofContent };

// The status of a handle. Devices and pipes have no file information: their type alone
// refuses them.
result<fileStatus> statusOf(HANDLE file, facts wanted) {
  fileStatus status;
  status.fileType = GetFileType(file);
  if (status.fileType != FILE_TYPE_DISK) return status;
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) ||
      (wanted == facts::ofEntry &&
       !GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag))) {
    return lastError("");
  }
  status.attributes = basic.FileAttributes;
  status.reparseTag = tag.ReparseTag;
  status.size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
  status.lastWriteTime = static_cast<uint64_t>(basic.LastWriteTime.QuadPart);
  if (wanted == facts::ofContent) return status;
  result<fileIdentity> identity = identityOf(file);
  if (!identity.ok()) return identity.failure();
  status.identity = identity.value();
  return status;
}

class windowsOpenFile final : public openFile {
 public:
  explicit windowsOpenFile(handle file) : file_(std::move(file)) {}

  result<fileStatus> status() override { return statusOf(file_.get(), facts::ofOpenFile); }
  result<fileStatus> contentStatus() override { return statusOf(file_.get(), facts::ofContent); }

  result<std::string> read(size_t limit) override {
    std::string text(limit, '\0');
    size_t filled = 0;
    while (filled < limit) {
      DWORD got = 0;
      const DWORD want = static_cast<DWORD>(std::min<size_t>(limit - filled, MAXDWORD));
      if (!ReadFile(file_.get(), text.data() + filled, want, &got, nullptr)) {
        const DWORD code = GetLastError();
        if (code == ERROR_HANDLE_EOF) break;
        return systemError("", code);
      }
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

result<fileStatus> contentStatusOf(HANDLE file) {
  return statusOf(file, facts::ofContent);
}

result<std::optional<fileStatus>> windowsFileReader::entryStatus(const std::string& path) {
  handle entry = openEntry(path);
  if (!entry) {
    const DWORD code = GetLastError();
    if (notFound(code)) return std::optional<fileStatus>();
    return systemError("", code);
  }
  result<fileStatus> status = statusOf(entry.get(), facts::ofEntry);
  if (!status.ok()) return status.failure();
  return std::optional<fileStatus>(status.value());
}

result<std::unique_ptr<openFile>> windowsFileReader::openForReading(const std::string& path) {
  handle file(CreateFileW(toWide(path).c_str(), GENERIC_READ, shareWithoutWriters, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION) return std::unique_ptr<openFile>();
    return systemError("", code);
  }
  return std::unique_ptr<openFile>(new windowsOpenFile(std::move(file)));
}

void windowsFileReader::waitBriefly(uint32_t milliseconds) {
  Sleep(milliseconds);
}

std::optional<fileIdentity> windowsFileReader::entryIdentity(const std::string& path) {
  handle entry = openEntry(path);
  if (!entry) return std::nullopt;
  result<fileIdentity> identity = identityOf(entry.get());
  if (!identity.ok()) return std::nullopt;
  return identity.value();
}

fileReader& windowsPlatform::files() {
  return files_;
}

}  // namespace trampoline::win32
