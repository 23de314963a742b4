#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace trampoline::posix {

// "call: the system's text for the code".
error systemError(std::string_view call, int code);

// Writes all of the text to the descriptor, or says why it could not.
maybeError writeAll(int fd, std::string_view text);

// The descriptor read to its end, or up to limit bytes when it holds more.
result<std::string> readUpTo(int fd, size_t limit);

// A variable of the process environment; nothing when it is not set.
std::optional<std::string> environmentValue(std::string_view name);

}  // namespace trampoline::posix
