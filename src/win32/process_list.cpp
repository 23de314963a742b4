/*
 * Walks a snapshot of the process table, filters entries by file name and then by session, and
 * opens a process only when both match, to ask for its path. A failed snapshot is the only error
 * returned; a failure on a single process just skips it.
 */
#include "win32/process_list.h"

// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include "win32/handle.h"
#include "win32/system_message.h"
#include "win32/utf16.h"

namespace trampoline::win32 {

result<std::vector<std::string>> runningPrograms(std::string_view name,
                                                 std::optional<DWORD> session) {
  handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return lastError("CreateToolhelp32Snapshot");
  const std::wstring wanted = toWide(name);
  std::vector<std::string> found;
  PROCESSENTRY32W entry;
  // Process32FirstW fails unless dwSize already holds the structure's size.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (CompareStringOrdinal(entry.szExeFile, -1, wanted.c_str(), -1, TRUE) != CSTR_EQUAL) {
      continue;
    }
    DWORD its_session = 0;
    if (session &&
        (!ProcessIdToSessionId(entry.th32ProcessID, &its_session) || its_session != *session)) {
      continue;
    }
    handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    if (!process) continue;  // ended meanwhile, or another user's
    // length goes in as the capacity and comes back as the characters written without the
    // terminator, so the path is cut to it.
    std::wstring path(32768, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    if (QueryFullProcessImageNameW(process.get(), 0, path.data(), &length)) {
      path.resize(length);
      found.push_back(toUtf8(path));
    }
  }
  return found;
}

}  // namespace trampoline::win32
