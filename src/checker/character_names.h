#pragma once

#include <string_view>

namespace trampoline::checker {

// The Unicode name of a character the URL rule refuses (misleadsInURL), so that a reader
// knows what to look for where nothing shows; empty for any other character.
std::string_view characterName(char32_t c);

}  // namespace trampoline::checker
