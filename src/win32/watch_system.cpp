#include "win32/watch_system.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "paths/windows_path.h"
#include "win32/handle.h"
#include "win32/process_list.h"
#include "win32/system_message.h"
#include "win32/utf16.h"
#include "win32/windows_platform.h"

namespace trampoline::win32 {
namespace {

// One folder the system tells of changes in, with the names of what changed: its directory
// handle, opened for overlapped reads of its changes, and the event each read signals.
class changeReader {
 public:
  changeReader(const watchedFolder& folder, handle directory, handle event)
      : folder_(folder), directory_(std::move(directory)), event_(std::move(event)) {}
  changeReader(const changeReader&) = delete;
  changeReader& operator=(const changeReader&) = delete;
  // A read under way writes into the buffer: it is cancelled, and its end awaited, first.
  ~changeReader() {
    if (!pending_) return;
    CancelIoEx(directory_.get(), &overlapped_);
    DWORD ignored = 0;
    GetOverlappedResult(directory_.get(), &overlapped_, &ignored, TRUE);
  }
  HANDLE event() const { return event_.get(); }

  // Asks for the next changes; the system keeps those made in between for it.
  maybeError arm() {
    // A whole tree: a version directory that appears, a file made, grown or written in it.
    // A folder above one that is missing: only a folder made or renamed in it; the
    // program's own folder: a file made, removed or renamed in it too.
    const DWORD filter =
        folder_.wholeTree ? FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE
        : folder_.fileNames ? FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME
                            : FILE_NOTIFY_CHANGE_DIR_NAME;
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_.get();
    if (!ReadDirectoryChangesW(directory_.get(), buffer_, sizeof buffer_, folder_.wholeTree, filter,
                               nullptr, &overlapped_, nullptr)) {
      return fileError(folder_.path, GetLastError());
    }
    pending_ = true;
    return std::nullopt;
  }

  // The changes the read that ended brought, added to `into`; then reads again.
  maybeError take(changeReport& into) {
    DWORD bytes = 0;
    pending_ = false;
    if (!GetOverlappedResult(directory_.get(), &overlapped_, &bytes, FALSE)) {
      const DWORD code = GetLastError();
      // More changes than the buffer holds: the system names none of them.
      if (code != ERROR_NOTIFY_ENUM_DIR) return fileError(folder_.path, code);
      bytes = 0;
    }
    if (bytes == 0) into.lost = true;
    for (DWORD at = 0; at + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;) {
      const auto* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(
          reinterpret_cast<const char*>(buffer_) + at);
      const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(WCHAR));
      into.paths.push_back(joinPath(folder_.path, toUtf8(name)));
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
    return arm();
  }

 private:
  watchedFolder folder_;
  handle directory_;
  handle event_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
  // DWORD-aligned, as the system writes it; 64 KiB, the most a read over a network share takes.
  DWORD buffer_[16384];
};

class armedFolders final : public folderWatch {
 public:
  std::vector<std::unique_ptr<changeReader>> readers;
  std::vector<HANDLE> events;
};

class heldName final : public sessionClaim {
 public:
  explicit heldName(handle mutex) : mutex_(std::move(mutex)) {}

 private:
  handle mutex_;
};

class startedProcess final : public startedProgram {
 public:
  explicit startedProcess(handle process) : process_(std::move(process)) {}
  std::optional<uint32_t> awaitEnd(uint64_t timeout_ms) override {
    const DWORD timeout = timeout_ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(timeout_ms);
    DWORD code = 0;
    if (WaitForSingleObject(process_.get(), timeout) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process_.get(), &code)) {
      return std::nullopt;
    }
    return code;
  }

 private:
  handle process_;
};

}  // namespace

result<std::unique_ptr<folderWatch>> windowsWatchSystem::watch(
    const std::vector<watchedFolder>& folders) {
  auto armed = std::make_unique<armedFolders>();
  if (folders.size() > MAXIMUM_WAIT_OBJECTS) {
    return systemError("ReadDirectoryChangesW", ERROR_TOO_MANY_OPEN_FILES);
  }
  for (const watchedFolder& folder : folders) {
    // Every sharing: the watch must never stand in the way of a folder made, renamed or
    // removed below it.
    handle directory(CreateFileW(toWide(folder.path).c_str(), FILE_LIST_DIRECTORY,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED,
                                 nullptr));
    if (!directory) return fileError(folder.path, GetLastError());
    handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return lastError("CreateEventW");
    auto reader = std::make_unique<changeReader>(folder, std::move(directory), std::move(event));
    if (maybeError failed = reader->arm()) return *failed;
    armed->events.push_back(reader->event());
    armed->readers.push_back(std::move(reader));
  }
  return std::unique_ptr<folderWatch>(std::move(armed));
}

result<changeReport> windowsWatchSystem::awaitChange(folderWatch& armed,
                                                     std::optional<uint64_t> timeout_ms,
                                                     uint64_t hold_ms) {
  auto& folders = static_cast<armedFolders&>(armed);
  const auto limited = [](uint64_t ms) {
    return ms >= INFINITE - 1 ? INFINITE - 1 : static_cast<DWORD>(ms);
  };
  changeReport report;
  if (hold_ms > 0) {
    const uint64_t held = timeout_ms ? std::min(hold_ms, *timeout_ms) : hold_ms;
    Sleep(limited(held));
    if (timeout_ms) *timeout_ms -= held;
  }
  const DWORD timeout = timeout_ms ? limited(*timeout_ms) : INFINITE;
  if (folders.events.empty()) {
    Sleep(timeout);
    return report;
  }
  const DWORD count = static_cast<DWORD>(folders.events.size());
  const DWORD woken = WaitForMultipleObjects(count, folders.events.data(), FALSE, timeout);
  if (woken == WAIT_TIMEOUT) return report;
  if (woken >= WAIT_OBJECT_0 + count) return lastError("WaitForMultipleObjects");
  // Each folder whose read ended is read once and asked again before the caller looks, so
  // that a change made while it looks is told at the next wait; the first is the one woken,
  // and none before it had ended.
  for (DWORD i = woken - WAIT_OBJECT_0; i < count; ++i) {
    if (i != woken - WAIT_OBJECT_0 && WaitForSingleObject(folders.events[i], 0) != WAIT_OBJECT_0) {
      continue;
    }
    if (maybeError failed = folders.readers[i]->take(report)) return *failed;
  }
  report.why = wake::changed;
  return report;
}

uint64_t windowsWatchSystem::steadyMilliseconds() {
  return GetTickCount64();
}

uint64_t windowsWatchSystem::utcFileTime() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

bool windowsWatchSystem::isFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(toWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

result<std::vector<std::string>> windowsWatchSystem::runningProgramsNamed(std::string_view name) {
  return runningPrograms(name, std::nullopt);
}

result<std::unique_ptr<sessionClaim>> windowsWatchSystem::claimSessionName(std::string_view name,
                                                                           bool awaitHolder) {
  // Local\: the namespace of the caller's session, so each signed-in user has a watcher. The
  // holder owns the mutex, so that when it ends, however it ends, the one that waits gets it.
  handle mutex(CreateMutexW(nullptr, TRUE, toWide("Local\\" + std::string(name)).c_str()));
  const DWORD code = GetLastError();
  if (!mutex) {
    // Made by another user in this session with an access list that keeps us out: held.
    if (code == ERROR_ACCESS_DENIED) return std::unique_ptr<sessionClaim>();
    return systemError("CreateMutexW", code);
  }
  if (code == ERROR_ALREADY_EXISTS) {
    if (!awaitHolder) return std::unique_ptr<sessionClaim>();
    const DWORD waited = WaitForSingleObject(mutex.get(), INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
      return lastError("WaitForSingleObject");
    }
  }
  return std::unique_ptr<sessionClaim>(new heldName(std::move(mutex)));
}

result<std::string> windowsWatchSystem::programPath() {
  return windowsPlatform().ownPath();
}

result<std::unique_ptr<startedProgram>> windowsWatchSystem::startProgram(
    const std::string& program, const std::string& commandLine) {
  std::wstring line = toWide(commandLine);  // CreateProcessW may write into it
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(toWide(program).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &started)) {
    return fileError(program, GetLastError());
  }
  CloseHandle(started.hThread);
  return std::unique_ptr<startedProgram>(new startedProcess(handle(started.hProcess)));
}

result<std::optional<uint64_t>> windowsWatchSystem::sizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(toWide(path).c_str(), GetFileExInfoStandard, &data)) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      return std::optional<uint64_t>();
    }
    return fileError(path, code);
  }
  return std::optional<uint64_t>((uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

maybeError windowsWatchSystem::makeFolder(const std::string& path) {
  if (CreateDirectoryW(toWide(path).c_str(), nullptr)) return std::nullopt;
  const DWORD code = GetLastError();
  if (code == ERROR_ALREADY_EXISTS) return std::nullopt;
  return fileError(path, code);
}

maybeError windowsWatchSystem::append(const std::string& path, std::string_view bytes) {
  // Append access alone: the system puts each write at the end, whoever else appends. Every
  // sharing is allowed, so that the log can be read, and rotated, while it is written.
  handle file(CreateFileW(toWide(path).c_str(), FILE_APPEND_DATA,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return fileError(path, GetLastError());
  DWORD written = 0;
  if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    return fileError(path, GetLastError());
  }
  if (written != bytes.size()) return fileError(path, ERROR_DISK_FULL);
  return std::nullopt;
}

maybeError windowsWatchSystem::replace(const std::string& from, const std::string& to) {
  if (!MoveFileExW(toWide(from).c_str(), toWide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return fileError(from, GetLastError());
  }
  return std::nullopt;
}

}  // namespace trampoline::win32
