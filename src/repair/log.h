#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/repair_system.h"

namespace trampoline::repair {

// The log is kept below this size: a line that would take it past is written to a new log,
// the old one kept as repair.log.1 (the one before that goes).
// Where it is: installer::repairLogPath, which status names too.
inline constexpr uint64_t logLimit = 1 << 20;
inline constexpr std::string_view oldLogSuffix = ".1";

// A time as the system keeps it: 100-nanosecond steps since 1601-01-01 UTC.
std::string utcStamp(uint64_t fileTime);

// One line of the log: the UTC time, then the text, whose line breaks and other control
// characters become blanks, so that one entry is always one line.
std::string logLine(uint64_t fileTime, std::string_view text);

// Writes the line, rotating first when it would take the log past its limit.
maybeError writeLogLine(logFiles& files, const std::string& path, std::string_view line);

}  // namespace trampoline::repair
