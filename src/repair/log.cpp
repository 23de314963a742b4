#include "repair/log.h"

#include "paths/windows_path.h"
#include "text/format.h"
#include "text/utc_time.h"

namespace trampoline::repair {
namespace {

// Between 1601-01-01 and 1970-01-01, in the system's 100-nanosecond steps.
constexpr uint64_t unixEpochInFileTime = 116444736000000000ull;
constexpr uint64_t stepsPerSecond = 10'000'000;

}  // namespace

std::string utcStamp(uint64_t fileTime) {
  const int64_t seconds = static_cast<int64_t>(fileTime / stepsPerSecond) -
                          static_cast<int64_t>(unixEpochInFileTime / stepsPerSecond);
  std::string stamp = utcTimeText(seconds);  // "...T21:30:05Z"
  const std::string milliseconds =
      formatMessage("%d", {static_cast<int64_t>(1000 + fileTime % stepsPerSecond / 10'000)});
  stamp.insert(stamp.size() - 1, "." + milliseconds.substr(1));
  return stamp;
}

std::string logLine(uint64_t fileTime, std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  std::string line = utcStamp(fileTime);
  line += ' ';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    line += byte < 0x20 || byte == 0x7F ? ' ' : c;
  }
  line += "\r\n";
  return line;
}

maybeError writeLogLine(logFiles& files, const std::string& path, std::string_view line) {
  const std::string folder = directoryPart(path);
  const std::string above = directoryPart(folder);
  result<std::optional<uint64_t>> size = files.sizeOf(path);
  if (!size.ok()) return size.failure();
  if (!size.value()) {
    for (const std::string& needed : {above, folder}) {
      if (maybeError failed = files.makeFolder(needed)) return failed;
    }
  } else if (*size.value() + line.size() > logLimit) {
    if (maybeError failed = files.replace(path, path + std::string(oldLogSuffix))) return failed;
  }
  return files.append(path, line);
}

}  // namespace trampoline::repair
