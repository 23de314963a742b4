#include "repair/log.h"

#include "paths/windows_path.h"
#include "text/format.h"

namespace trampoline::repair {
namespace {

// Days since 1970-01-01 to a civil date (the proleptic Gregorian calendar).
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned shifted_month = (5 * day_of_year + 2) / 153;
  day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  year = static_cast<int64_t>(year_of_era) + era * 400 + (month <= 2);
}

void appendDigits(std::string& out, uint64_t value, size_t width) {
  std::string digits = formatMessage("%d", {static_cast<int64_t>(value)});
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
}

// Between 1601-01-01 and 1970-01-01.
constexpr uint64_t unixEpochInFileTime = 116444736000000000ull;
constexpr uint64_t stepsPerSecond = 10'000'000;

}  // namespace

std::string utcStamp(uint64_t fileTime) {
  const int64_t seconds = static_cast<int64_t>(fileTime / stepsPerSecond) -
                          static_cast<int64_t>(unixEpochInFileTime / stepsPerSecond);
  const uint64_t milliseconds = fileTime % stepsPerSecond / 10'000;
  const int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const int64_t of_day = seconds - days * 86400;
  int64_t year = 0;
  unsigned month = 0, day = 0;
  civilFromDays(days, year, month, day);
  std::string out;
  appendDigits(out, static_cast<uint64_t>(year), 4);
  out += '-';
  appendDigits(out, month, 2);
  out += '-';
  appendDigits(out, day, 2);
  out += 'T';
  appendDigits(out, static_cast<uint64_t>(of_day / 3600), 2);
  out += ':';
  appendDigits(out, static_cast<uint64_t>(of_day / 60 % 60), 2);
  out += ':';
  appendDigits(out, static_cast<uint64_t>(of_day % 60), 2);
  out += '.';
  appendDigits(out, milliseconds, 3);
  out += 'Z';
  return out;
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

std::string logPath(std::string_view localAppData) {
  return joinPath(joinPath(localAppData, logFolder), logName);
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
