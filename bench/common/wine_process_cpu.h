// The processor time of another process under Wine, from Linux's own account of it. Every
// Windows process under Wine is a Linux process, and /proc/PID/stat holds its user and system
// time (fields 14 and 15, in ticks of 1/100 s, all its threads together); Wine's
// GetProcessTimes on another process under-reports it about 20 times. The bench programs run
// under Wine only, where Z: is the Linux root.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "windows_files.h"

namespace bench {

namespace wineproc {

// The NUL-separated entries of a /proc cmdline or environ file.
inline std::vector<std::string_view> entries(std::string_view bytes) {
  std::vector<std::string_view> found;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\0');
    found.push_back(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return found;
}

inline std::string wineprefixOf(const std::string& environment) {
  for (std::string_view entry : entries(environment))
    if (entry.rfind("WINEPREFIX=", 0) == 0) return std::string(entry);
  return "";
}

inline std::string utf8(std::wstring_view text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

}  // namespace wineproc

class wineProcessCpu {
 public:
  // The one other Linux process of this Wine prefix that has `argument` as one of its
  // arguments exactly (a path only it was given); none when there is none or more than one.
  static std::optional<wineProcessCpu> find(std::wstring_view argument) {
    const std::string wanted = wineproc::utf8(argument);
    const std::string ownPrefix = wineproc::wineprefixOf(readAll(L"Z:\\proc\\self\\environ"));
    const std::string ownPid = readAll(L"Z:\\proc\\self\\stat");
    if (ownPrefix.empty()) return std::nullopt;
    WIN32_FIND_DATAW entry;
    HANDLE listing = FindFirstFileW(L"Z:\\proc\\*", &entry);
    if (listing == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<wineProcessCpu> found;
    int matches = 0;
    do {
      const std::wstring name = entry.cFileName;
      if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
      const std::wstring dir = L"Z:\\proc\\" + name;
      if (ownPid.rfind(wineproc::utf8(name) + " ", 0) == 0) continue;
      const std::string commandLine = readAll(dir + L"\\cmdline");
      bool holds = false;
      for (std::string_view each : wineproc::entries(commandLine)) holds = holds || each == wanted;
      if (!holds || wineproc::wineprefixOf(readAll(dir + L"\\environ")) != ownPrefix) continue;
      ++matches;
      found = wineProcessCpu(dir + L"\\stat");
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
    if (matches != 1) return std::nullopt;
    return found;
  }

  // User and system time so far, in milliseconds; negative once the process is gone.
  double milliseconds() const {
    const std::string stat = readAll(stat_);
    // The name in field 2 may hold spaces and parentheses: the fields after it follow its
    // last ')', field 3 first.
    const size_t name = stat.rfind(')');
    if (name == std::string::npos) return -1;
    std::vector<std::string_view> fields;
    std::string_view rest = std::string_view(stat).substr(name + 1);
    while (!rest.empty()) {
      const size_t start = rest.find_first_not_of(' ');
      if (start == std::string_view::npos) break;
      rest.remove_prefix(start);
      const size_t end = rest.find(' ');
      fields.push_back(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    constexpr size_t utime = 14 - 3, stime = 15 - 3;
    if (fields.size() <= stime) return -1;
    const auto ticks = [](std::string_view field) {
      double value = 0;
      for (char c : field) value = value * 10 + (c - '0');
      return value;
    };
    // Linux gives these in USER_HZ, 100 on every x86-64 Linux.
    return (ticks(fields[utime]) + ticks(fields[stime])) * 10.0;
  }

 private:
  explicit wineProcessCpu(std::wstring stat) : stat_(std::move(stat)) {}
  std::wstring stat_;
};

}  // namespace bench
