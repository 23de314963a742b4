#pragma once

#include <string>
#include <string_view>

namespace trampoline {

inline constexpr size_t maxEnvVars = 16;
inline constexpr size_t maxEnvValueBytes = 256;

// The only variables the configuration may hand to Claude Code.
inline constexpr std::string_view envAllowlist[] = {
    "_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL",
    "ENABLE_TOOL_SEARCH",
    "CLAUDE_CODE_AUTO_COMPACT_WINDOW",
    "CLAUDE_CODE_DISABLE_1M_CONTEXT",
};

// One admitted assignment.
struct envVar {
  std::string key;
  std::string val;
};

// Removes leading and trailing space, tab and carriage return, and nothing else.
std::string_view trim(std::string_view text);

// The name is an entry of envAllowlist, byte for byte.
bool envAllowed(std::string_view name);

// 1 to 256 bytes, none a control byte, space, DEL, quote, apostrophe or backslash.
bool validEnvValue(std::string_view value);

}  // namespace trampoline
