#include "win32/install_files.h"

#include <windows.h>

#include "paths/windows_path.h"
#include "win32/handle.h"
#include "win32/system_message.h"
#include "win32/utf16.h"

namespace trampoline::win32 {
namespace {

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

class heldLock final : public directoryLock {
 public:
  explicit heldLock(handle file) : file_(std::move(file)) {}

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

result<std::unique_ptr<directoryLock>> windowsInstallFiles::lockDirectory(const std::string& path) {
  // Shared with no one, and deleted by the system when the last handle closes, also when its
  // holder is ended from outside. A link put in its place is opened as the link, so that
  // closing never deletes what it leads to.
  handle file(CreateFileW(
      toWide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION) return std::unique_ptr<directoryLock>();
    return systemError("", code);
  }
  return std::unique_ptr<directoryLock>(new heldLock(std::move(file)));
}

writeOutcome windowsInstallFiles::writeFlushed(const std::string& path, std::string_view bytes) {
  // Only a new file: whatever is there, a link among others, is never written through.
  handle file(CreateFileW(toWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return outcomeOf(GetLastError());
  DWORD written = 0;
  if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    return outcomeOf(GetLastError());
  }
  if (written != bytes.size()) return outcomeOf(ERROR_DISK_FULL);
  if (!FlushFileBuffers(file.get())) return outcomeOf(GetLastError());
  return {};
}

writeOutcome windowsInstallFiles::rename(const std::string& from, const std::string& to,
                                         bool replace) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!MoveFileExW(toWide(from).c_str(), toWide(to).c_str(), flags)) {
    return outcomeOf(GetLastError());
  }
  return {};
}

writeOutcome windowsInstallFiles::remove(const std::string& path) {
  if (!DeleteFileW(toWide(path).c_str())) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return {};
    return outcomeOf(code);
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
