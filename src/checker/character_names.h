#pragma once

#include <string>

namespace trampoline::checker {

// The Unicode name of a character the URL rule refuses (misleadsInURL), so that a reader
// knows what to look for where nothing shows; empty for any other character, and for one of
// them that Unicode leaves unassigned.
std::string characterName(char32_t c);

}  // namespace trampoline::checker
