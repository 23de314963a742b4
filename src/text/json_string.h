#pragma once

#include <string>
#include <string_view>

namespace trampoline {

// Appends the text as a JSON string: valid UTF-8 as it is, every byte that is not part of it
// as U+FFFD, quotes, backslashes and control characters escaped.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace trampoline
