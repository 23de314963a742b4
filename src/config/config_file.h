#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"
#include "platform/config_file_system.h"

namespace trampoline {

inline constexpr uint64_t maxConfigBytes = 65536;
// One byte more than the bound, so that reaching it shows the file is too large.
inline constexpr size_t configReadLimit = maxConfigBytes + 1;

// The bytes of the file at the path, unchanged, but only when it is a plain regular file of
// at most 64 KiB that is still the same file once opened and did not change while it was
// read. A writer that holds the file is given a few tries to finish. The error texts carry
// no path.
result<std::string> readConfigFile(configFileSystem& files, const std::string& path);

}  // namespace trampoline
