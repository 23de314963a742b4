#pragma once

#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/temporary_directory.h"

// What a Windows test can reach of the Linux system under Wine: Unix names of files,
// Linux programs (Wine runs them natively) and the /proc file system on drive Z:.
namespace testsupport {

// The Unix name that Wine gives a Windows path; nothing outside Wine.
inline std::optional<std::string> unixName(const std::wstring& path) {
  using convert = char*(CDECL*)(const wchar_t*);
  const auto toUnix = reinterpret_cast<convert>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (toUnix == nullptr) return std::nullopt;
  char* name = toUnix(path.c_str());
  if (name == nullptr) return std::nullopt;
  std::string result = name;
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

inline std::wstring widen(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         wide.data(), static_cast<int>(wide.size()));
  wide.resize(length > 0 ? length : 0);
  return wide;
}

// Runs a shell script on the Linux side and gives its exit status, or -1. Wine starts a
// Linux program detached (CreateProcessW gives no process handle), so the script leaves its
// status in a file that is polled for.
inline int runShell(const std::string& script) {
  wchar_t base[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, base);
  static unsigned counter = 0;
  const std::wstring status_path = std::wstring(base) + L"trampoline-shell-" +
                                   std::to_wstring(GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(++counter);
  const std::optional<std::string> status_unix = unixName(status_path);
  if (!status_unix) return -1;
  const std::string whole = "(" + script + "); echo $? > '" + *status_unix + ".tmp'; mv '" +
                            *status_unix + ".tmp' '" + *status_unix + "'";
  std::wstring line = L"sh -c \"" + widen(whole) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return -1;
  }
  if (process.hThread) CloseHandle(process.hThread);
  if (process.hProcess) CloseHandle(process.hProcess);
  for (int waited = 0; waited < 10000; waited += 5) {
    HANDLE file = CreateFileW(status_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      char text[16] = {};
      DWORD read = 0;
      ReadFile(file, text, sizeof text - 1, &read, nullptr);
      CloseHandle(file);
      DeleteFileW(status_path.c_str());
      return atoi(text);
    }
    Sleep(5);
  }
  return -1;
}

// A Unix symbolic link at the Windows path link, pointing to the Windows path target.
inline bool makeUnixSymlink(const std::wstring& target, const std::wstring& link) {
  const std::optional<std::string> from = unixName(target);
  const std::optional<std::string> at = unixName(link);
  if (!from || !at) return false;
  return runShell("ln -s '" + *from + "' '" + *at + "'") == 0;
}

// The Linux process ids, each with its folder under /proc, for which `keep` answers true.
template <class Keep>
std::vector<unsigned long> linuxProcessesWhere(Keep keep) {
  std::vector<unsigned long> found;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    wchar_t* end = nullptr;
    const unsigned long pid = wcstoul(entry.cFileName, &end, 10);
    if (pid == 0 || *end != L'\0') continue;
    if (keep(L"Z:\\proc\\" + std::wstring(entry.cFileName))) found.push_back(pid);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return found;
}

// The Linux process ids whose command line holds the marker and which run the program of
// that file name. A child gets the same command line as its parent, so only the files
// mapped into a process (/proc/PID/maps) tell them apart.
inline std::vector<unsigned long> linuxProcessesWith(const std::string& marker,
                                                     const std::string& program) {
  return linuxProcessesWhere([&](const std::wstring& folder) {
    const std::optional<std::string> command = readFile(folder + L"\\cmdline");
    if (!command || command->find(marker) == std::string::npos) return false;
    const std::optional<std::string> maps = readFile(folder + L"\\maps");
    return maps && maps->find("/" + program + "\n") != std::string::npos;
  });
}

// The Linux process ids whose command line holds the text, in whatever form Wine has left
// it: a process that Wine was still bringing up shows only its program's path there.
inline std::vector<unsigned long> linuxProcessesMentioning(const std::string& text) {
  return linuxProcessesWhere([&](const std::wstring& folder) {
    const std::optional<std::string> command = readFile(folder + L"\\cmdline");
    return command && command->find(text) != std::string::npos;
  });
}

// Sends SIGINT, which Wine turns into a CTRL_C_EVENT for the process's handlers.
inline bool sendInterrupt(unsigned long pid) {
  return runShell("kill -INT " + std::to_string(pid)) == 0;
}

}  // namespace testsupport
