#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"
#include "platform/file_reader.h"

namespace trampoline {

inline constexpr uint64_t maxConfigBytes = 65536;
// One byte more than the bound, so that reaching it shows the file is too large.
inline constexpr size_t configReadLimit = maxConfigBytes + 1;

// The text the parser reads from the bytes of a gateway.conf: the bytes themselves, or, for
// a file that begins with a UTF-16 byte order mark (FF FE or FE FF, as Windows PowerShell 5
// writes), that text converted to UTF-8 without the mark. No UTF-8 text begins with either
// mark, so no UTF-8 file changes meaning. UTF-16 that is not well formed is an error.
result<std::string> configText(std::string bytes);

// The text of the file at the path (configText of its bytes), but only when it is a plain regular
// file of at most 64 KiB that is still the same file once opened and did not change while it was
// read. A writer that holds the file is given a few tries to finish. The error texts carry
// no path.
result<std::string> readConfigFile(fileReader& files, const std::string& path);

}  // namespace trampoline
