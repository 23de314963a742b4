#include "win32/install_files.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "paths/windows_path.h"
#include "win32/file_identity.h"
#include "win32/file_reader.h"
#include "win32/growing_buffer.h"
#include "win32/handle.h"
#include "win32/system_message.h"
#include "win32/utf16.h"

namespace trampoline::win32 {
namespace {

// Opened to look, an entry keeps nobody else out.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Opened to be renamed or removed, it lets no writer in: a program that holds it open for
// writing, whatever it shares, refuses the change, as does one that shares no deletion, and
// the change is tried again later. A file still being written is never moved under its writer.
constexpr DWORD shareWithoutWriters = FILE_SHARE_READ | FILE_SHARE_DELETE;

bool notFound(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

writeOutcome outcomeOf(DWORD code) {
  writeOutcome outcome;
  switch (code) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:
      outcome.fault = writeFault::inUse;
      break;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      outcome.fault = writeFault::exists;
      break;
    default:
      outcome.fault = writeFault::other;
  }
  // The system message alone: the installer says in words what it was doing, and to which file.
  outcome.failure = systemError("", code);
  return outcome;
}

writeOutcome notThatFile() {
  return {writeFault::otherFile,
          error{"it is not the file the installer looked at, or it is a link: left as it is"}};
}

class heldLock final : public directoryLock {
 public:
  explicit heldLock(handle file) : file_(std::move(file)) {}

 private:
  handle file_;
};

// The entry at the path itself, with the access asked for (none to look, DELETE to change
// it, which shares no writing): a link at it is opened as the link, never followed.
handle openItself(const std::string& path, DWORD access) {
  return handle(CreateFileW(toWide(path).c_str(), access | FILE_READ_ATTRIBUTES,
                            access == 0 ? shareAll : shareWithoutWriters, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::optional<std::wstring> finalPathOf(HANDLE file) {
  return readGrowing(MAX_PATH, [file](wchar_t* buffer, DWORD size) {
    return GetFinalPathNameByHandleW(file, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  });
}

// Whether the handle reaches the file under the path's own name: its final path is the
// final path of the path's directory (links on the way followed, as the open followed them)
// and the path's last element. A link that the system shows as a plain file, as Wine shows
// a Unix one, gives the final path of what it leads to.
result<bool> underItsOwnName(HANDLE file, const std::string& path) {
  const std::string folder = directoryPart(path);
  const handle directory(CreateFileW(toWide(folder.empty() ? "." : folder).c_str(), 0, shareAll,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!directory) return lastError("");
  const std::optional<std::wstring> entry_path = finalPathOf(file);
  std::optional<std::wstring> expected = finalPathOf(directory.get());
  if (!entry_path || !expected) return lastError("");
  const size_t last = path.find_last_of("\\/");
  if (expected->empty() || expected->back() != L'\\') *expected += L'\\';
  *expected += toWide(last == std::string::npos ? path : path.substr(last + 1));
  return CompareStringOrdinal(entry_path->data(), static_cast<int>(entry_path->size()),
                              expected->data(), static_cast<int>(expected->size()),
                              TRUE) == CSTR_EQUAL;
}

result<identifiedEntry> identifiedBy(HANDLE file, const std::string& path) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) ||
      !GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) {
    return lastError("");
  }
  result<fileIdentity> identity = identityOf(file);
  if (!identity.ok()) return identity.failure();
  result<bool> own_name = underItsOwnName(file, path);
  if (!own_name.ok()) return own_name.failure();
  return identifiedEntry{
      identity.value(),
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !own_name.value(),
      standard.NumberOfLinks > 1};
}

// The entry at the path opened to be changed, once it has shown to be the file expected
// and no link: the change is then made through this very handle, so that nothing put in
// its place after the look is what the change reaches. Nothing, and a failure, otherwise;
// nothing and no failure when nothing is there.
handle openVerified(const std::string& path, const fileIdentity& expected, writeOutcome& failed) {
  handle entry = openItself(path, DELETE);
  if (!entry) {
    const DWORD code = GetLastError();
    if (!notFound(code)) failed = outcomeOf(code);
    return entry;
  }
  result<identifiedEntry> found = identifiedBy(entry.get(), path);
  if (!found.ok()) {
    failed = {writeFault::other, found.failure()};
    return handle();
  }
  if (found.value().link || !(found.value().identity == expected)) {
    failed = notThatFile();
    return handle();
  }
  return entry;
}

bool deleteThrough(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

class sharedFile final : public lookedFile {
 public:
  explicit sharedFile(handle file) : file_(std::move(file)) {}

  result<fileStatus> contentStatus() override { return contentStatusOf(file_.get()); }

  result<std::string> readAt(uint64_t offset, size_t size) override {
    std::string bytes(size, '\0');
    size_t filled = 0;
    while (filled < size) {
      // On a handle opened for synchronous reads the offset given is where the read starts.
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset + filled);
      at.OffsetHigh = static_cast<DWORD>((offset + filled) >> 32);
      DWORD got = 0;
      const DWORD want = static_cast<DWORD>(std::min<size_t>(size - filled, 1u << 30));
      if (!ReadFile(file_.get(), bytes.data() + filled, want, &got, &at)) {
        const DWORD code = GetLastError();
        if (code == ERROR_HANDLE_EOF) break;
        return systemError("", code);
      }
      if (got == 0) break;
      filled += got;
    }
    bytes.resize(filled);
    return bytes;
  }

 private:
  handle file_;
};

}  // namespace

result<std::vector<directoryEntry>> windowsInstallFiles::listDirectory(const std::string& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(toWide(joinPath(path, "*")).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return systemError("", GetLastError());
  std::vector<directoryEntry> entries;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back({toUtf8(name), found.dwFileAttributes});
  } while (FindNextFileW(search, &found));
  const DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) return systemError("", code);
  return entries;
}

result<std::optional<identifiedEntry>> windowsInstallFiles::identify(const std::string& path) {
  const handle entry = openItself(path, 0);
  if (!entry) {
    const DWORD code = GetLastError();
    if (notFound(code)) return std::optional<identifiedEntry>();
    return systemError("", code);
  }
  result<identifiedEntry> found = identifiedBy(entry.get(), path);
  if (!found.ok()) return found.failure();
  return std::optional<identifiedEntry>(found.value());
}

result<std::unique_ptr<lookedFile>> windowsInstallFiles::openToLook(const std::string& path) {
  // Shared with everyone: a look that no writer, renamer or remover ever waits for.
  handle file(CreateFileW(toWide(path).c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION) return std::unique_ptr<lookedFile>();
    return systemError("", code);
  }
  return std::unique_ptr<lookedFile>(new sharedFile(std::move(file)));
}

result<lockOutcome> windowsInstallFiles::lockDirectory(const std::string& path,
                                                       std::string_view content) {
  // New, shared with no one, and deleted by the system when the last handle closes, also
  // when its holder is ended from outside. Opening what is already there would delete it
  // on closing, or what a link at the name leads to.
  handle file(CreateFileW(
      toWide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file) {
    // Flushed, so that a lock that outlives a power cut still says whose it is.
    DWORD written = 0;
    if (!WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                   nullptr) ||
        !FlushFileBuffers(file.get())) {
      return systemError("", GetLastError());
    }
    if (written != content.size()) return systemError("", ERROR_DISK_FULL);
    return lockOutcome{std::make_unique<heldLock>(std::move(file))};
  }
  const DWORD code = GetLastError();
  if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
    return systemError("", code);
  }
  // Another installer's lock shares nothing, so that even a look with read access is
  // refused; a link is never looked into at all.
  lockOutcome refused;
  result<std::optional<identifiedEntry>> there = identify(path);
  if (there.ok() && there.value() && !there.value()->link) {
    const handle look(
        CreateFileW(toWide(path).c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    refused.busy = !look && GetLastError() == ERROR_SHARING_VIOLATION;
  }
  refused.obstructed = !refused.busy;
  return refused;
}

writtenFile windowsInstallFiles::writeFlushed(const std::string& path, std::string_view bytes) {
  // Only a new file: whatever is there, a link among others, is never written through.
  handle file(CreateFileW(toWide(path).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {outcomeOf(GetLastError()), {}};
  writtenFile made;
  DWORD written = 0;
  result<fileIdentity> identity = identityOf(file.get());
  if (!identity.ok()) {
    made.outcome = {writeFault::other, identity.failure()};
  } else if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                        nullptr)) {
    made.outcome = outcomeOf(GetLastError());
  } else if (written != bytes.size()) {
    made.outcome = outcomeOf(ERROR_DISK_FULL);
  } else if (!FlushFileBuffers(file.get())) {
    made.outcome = outcomeOf(GetLastError());
  } else {
    made.identity = identity.value();
    return made;
  }
  // What this call made and could not finish goes again, through its own handle.
  deleteThrough(file.get());
  return made;
}

writeOutcome windowsInstallFiles::rename(const std::string& from, const std::string& to,
                                         const fileIdentity& moving,
                                         const std::optional<fileIdentity>& replacing) {
  writeOutcome failed;
  const handle file = openVerified(from, moving, failed);
  if (!file) {
    if (failed.ok()) return outcomeOf(ERROR_FILE_NOT_FOUND);
    return failed;
  }
  if (replacing) {
    result<std::optional<identifiedEntry>> there = identify(to);
    if (!there.ok()) return {writeFault::other, there.failure()};
    if (there.value() && (there.value()->link || !(there.value()->identity == *replacing))) {
      return notThatFile();
    }
  }
  // On one volume a rename is one change of the directory, which the file system journals;
  // what MoveFileExW's write-through adds concerns only a move done as a copy.
  const std::wstring target = toWide(to);
  std::string buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t), '\0');
  auto* rename_to = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename_to->ReplaceIfExists = replacing.has_value();
  rename_to->RootDirectory = nullptr;
  rename_to->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(rename_to->FileName, target.data(), target.size() * sizeof(wchar_t));
  if (!SetFileInformationByHandle(file.get(), FileRenameInfo, rename_to,
                                  static_cast<DWORD>(buffer.size()))) {
    return outcomeOf(GetLastError());
  }
  return {};
}

writeOutcome windowsInstallFiles::remove(const std::string& path, const fileIdentity& removing) {
  writeOutcome failed;
  const handle file = openVerified(path, removing, failed);
  if (!file) return failed;
  if (!deleteThrough(file.get())) {
    return outcomeOf(GetLastError());
  }
  return {};
}

std::string_view programResource(int id) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return {};
  return std::string_view(static_cast<const char*>(bytes), SizeofResource(nullptr, found));
}

}  // namespace trampoline::win32
