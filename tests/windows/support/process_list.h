#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cwchar>
#include <string>
#include <vector>

namespace testsupport {

// The image path of a running process, or nothing when it cannot be asked.
inline std::wstring imagePathOf(DWORD process_id) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return L"";
  wchar_t path[MAX_PATH * 4];
  DWORD length = MAX_PATH * 4;
  const bool got = QueryFullProcessImageNameW(process, 0, path, &length);
  CloseHandle(process);
  return got ? std::wstring(path, length) : L"";
}

// The processes whose program lies in the directory (names compared as Windows does),
// found in a snapshot of all processes.
inline std::vector<DWORD> processesIn(const std::wstring& directory) {
  std::vector<DWORD> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  const std::wstring prefix = directory + L"\\";
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    const std::wstring image = imagePathOf(entry.th32ProcessID);
    if (image.size() > prefix.size() &&
        _wcsnicmp(image.c_str(), prefix.c_str(), prefix.size()) == 0) {
      found.push_back(entry.th32ProcessID);
    }
  }
  CloseHandle(snapshot);
  return found;
}

}  // namespace testsupport
