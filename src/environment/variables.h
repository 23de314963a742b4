#pragma once

#include <string_view>

namespace trampoline {

// The variables of Claude Code that a routed run prepares.
inline constexpr std::string_view baseURLVariable = "ANTHROPIC_BASE_URL";
inline constexpr std::string_view customHeadersVariable = "ANTHROPIC_CUSTOM_HEADERS";
inline constexpr std::string_view firstPartyVariable = "_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL";

}  // namespace trampoline
