#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trampoline::posix {

// Writes all of the text to the descriptor, as far as it takes it; the outcome is ignored.
void writeAll(int fd, std::string_view text);

// A variable of the process environment; nothing when it is not set.
std::optional<std::string> environmentValue(std::string_view name);

}  // namespace trampoline::posix
