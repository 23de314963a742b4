#include "win32/watch_system.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include "win32/handle.h"
#include "win32/system_message.h"
#include "win32/utf16.h"
#include "win32/windows_platform.h"

namespace trampoline::win32 {
namespace {

// A change notification handle, closed by its own call.
class notification {
 public:
  explicit notification(HANDLE raw) : raw_(raw) {}
  notification(const notification&) = delete;
  notification& operator=(const notification&) = delete;
  ~notification() { FindCloseChangeNotification(raw_); }
  HANDLE get() const { return raw_; }

 private:
  HANDLE raw_;
};

class armedFolders final : public folderWatch {
 public:
  std::vector<std::unique_ptr<notification>> notifications;
  std::vector<HANDLE> handles;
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
    return systemError("FindFirstChangeNotificationW", ERROR_TOO_MANY_OPEN_FILES);
  }
  for (const watchedFolder& folder : folders) {
    // A whole tree: a version directory that appears, a file made, grown or written in it.
    // A folder above one that is missing: only a folder made or renamed in it.
    const DWORD filter = folder.wholeTree
                             ? FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                   FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE
                             : FILE_NOTIFY_CHANGE_DIR_NAME;
    HANDLE raw =
        FindFirstChangeNotificationW(toWide(folder.path).c_str(), folder.wholeTree, filter);
    if (raw == INVALID_HANDLE_VALUE) return fileError(folder.path, GetLastError());
    armed->notifications.push_back(std::make_unique<notification>(raw));
    armed->handles.push_back(raw);
  }
  return std::unique_ptr<folderWatch>(std::move(armed));
}

result<wake> windowsWatchSystem::awaitChange(folderWatch& armed,
                                             std::optional<uint64_t> timeout_ms) {
  auto& folders = static_cast<armedFolders&>(armed);
  const DWORD timeout = !timeout_ms                   ? INFINITE
                        : *timeout_ms >= INFINITE - 1 ? INFINITE - 1
                                                      : static_cast<DWORD>(*timeout_ms);
  if (folders.handles.empty()) {
    Sleep(timeout);
    return wake::timedOut;
  }
  const DWORD count = static_cast<DWORD>(folders.handles.size());
  DWORD woken = WaitForMultipleObjects(count, folders.handles.data(), FALSE, timeout);
  if (woken == WAIT_TIMEOUT) return wake::timedOut;
  if (woken >= WAIT_OBJECT_0 + count) return lastError("WaitForMultipleObjects");
  // Every signalled notification is armed again before the caller looks, so that a change
  // made while it looks signals anew.
  for (; woken < WAIT_OBJECT_0 + count;
       woken = WaitForMultipleObjects(count, folders.handles.data(), FALSE, 0)) {
    if (!FindNextChangeNotification(folders.handles[woken - WAIT_OBJECT_0])) {
      return lastError("FindNextChangeNotification");
    }
  }
  return wake::changed;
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
  handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return lastError("CreateToolhelp32Snapshot");
  const std::wstring wanted = toWide(name);
  std::vector<std::string> found;
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (CompareStringOrdinal(entry.szExeFile, -1, wanted.c_str(), -1, TRUE) != CSTR_EQUAL) {
      continue;
    }
    handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    if (!process) continue;  // ended meanwhile, or another user's
    std::wstring path(32768, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    if (QueryFullProcessImageNameW(process.get(), 0, path.data(), &length)) {
      path.resize(length);
      found.push_back(toUtf8(path));
    }
  }
  return found;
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
