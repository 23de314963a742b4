#include <windows.h>

#include "paths/windows_path.h"
#include "win32/growing_buffer.h"
#include "win32/handle.h"
#include "win32/system_message.h"
#include "win32/utf16.h"
#include "win32/windows_platform.h"

namespace trampoline::win32 {
namespace {

// Opens what the path leads to, links followed, for nothing more than asking about it;
// directories open too. Shares everything so that no other program is hindered.
handle openForQuery(const std::string& path) {
  return handle(CreateFileW(toWide(path).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

result<std::string> windowsPlatform::ownPath() {
  // A path that fills the whole buffer may have been cut short: the answer is then the size.
  const std::optional<std::wstring> path = readGrowing(MAX_PATH, [](wchar_t* buffer, DWORD size) {
    return GetModuleFileNameW(nullptr, buffer, size);
  });
  if (!path) return lastError("GetModuleFileNameW");
  return toUtf8(*path);
}

std::optional<std::string> windowsPlatform::resolveLinks(const std::string& path) {
  const handle file = openForQuery(path);
  if (!file) return std::nullopt;
  const std::optional<std::wstring> final_path =
      readGrowing(MAX_PATH, [&file](wchar_t* buffer, DWORD size) {
        return GetFinalPathNameByHandleW(file.get(), buffer, size,
                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      });
  if (!final_path) return std::nullopt;
  return plainFinalPath(toUtf8(*final_path));
}

result<pathStatus> windowsPlatform::statusFollowingLinks(const std::string& path) {
  const handle file = openForQuery(path);
  if (!file) return lastError("CreateFileW");
  // The attributes and the size alone: the fuller GetFileInformationByHandle also asks for
  // the volume's serial number, which can cost a round trip to another process.
  FILE_STANDARD_INFO information;
  if (!GetFileInformationByHandleEx(file.get(), FileStandardInfo, &information,
                                    sizeof information)) {
    return lastError("GetFileInformationByHandleEx");
  }
  return pathStatus{.directory = information.Directory != FALSE,
                    .size = static_cast<uint64_t>(information.EndOfFile.QuadPart)};
}

}  // namespace trampoline::win32
