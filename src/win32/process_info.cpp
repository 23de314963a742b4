#include <windows.h>

#include "paths/windows_path.h"
#include "win32/handle.h"
#include "win32/system_message.h"
#include "win32/utf16.h"
#include "win32/windows_platform.h"

namespace trampoline::win32 {
namespace {

// Far beyond any path Windows accepts (32,767 characters), so a growing buffer stops.
constexpr DWORD largestPath = 65536;

// Opens what the path leads to, links followed, for nothing more than asking about it;
// directories open too. Shares everything so that no other program is hindered.
handle openForQuery(const std::string& path) {
  return handle(CreateFileW(toWide(path).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

result<std::string> windowsPlatform::ownPath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return lastError("GetModuleFileNameW");
    // A path that filled the whole buffer may have been cut short.
    if (length < size) {
      buffer.resize(length);
      return toUtf8(buffer);
    }
    if (size >= largestPath) return systemError("GetModuleFileNameW", ERROR_INSUFFICIENT_BUFFER);
    buffer.resize(size * 2);
  }
}

std::optional<std::string> windowsPlatform::resolveLinks(const std::string& path) {
  const handle file = openForQuery(path);
  if (!file) return std::nullopt;
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetFinalPathNameByHandleW(file.get(), buffer.data(), size,
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::nullopt;
    if (length < size) {
      buffer.resize(length);
      return plainFinalPath(toUtf8(buffer));
    }
    // Too small: the length asked for counts the terminating NUL.
    if (length > largestPath) return std::nullopt;
    buffer.resize(length);
  }
}

result<pathStatus> windowsPlatform::statusFollowingLinks(const std::string& path) {
  const handle file = openForQuery(path);
  if (!file) return lastError("CreateFileW");
  // The attributes alone: the fuller GetFileInformationByHandle also asks for the volume's
  // serial number, which can cost a round trip to another process.
  FILE_BASIC_INFO information;
  if (!GetFileInformationByHandleEx(file.get(), FileBasicInfo, &information, sizeof information)) {
    return lastError("GetFileInformationByHandleEx");
  }
  return pathStatus{.directory = (information.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
}

}  // namespace trampoline::win32
