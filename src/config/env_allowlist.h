#pragma once

#include <string>
#include <string_view>

#include "environment/variables.h"

namespace trampoline {

inline constexpr size_t maxEnvVars = 16;
inline constexpr size_t maxEnvValueBytes = 256;

// The only variables the configuration may hand to Claude Code.
inline constexpr std::string_view envAllowlist[] = {
    firstPartyVariable,
    toolSearchVariable,
    autoCompactWindowVariable,
    disable1MContextVariable,
};

// One admitted assignment.
struct envVar {
  std::string key;
  std::string val;
};

// The name is an entry of envAllowlist, byte for byte.
bool envAllowed(std::string_view name);

// 1 to 256 bytes, none a control byte, space, DEL, quote, apostrophe or backslash.
bool validEnvValue(std::string_view value);

}  // namespace trampoline
