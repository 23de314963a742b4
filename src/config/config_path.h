#pragma once

#include <string>
#include <string_view>

#include "platform/env_lookup.h"

namespace trampoline {

// Where gateway.conf lies under the base directory.
inline constexpr std::string_view configRelativePath = ".murvo\\desktop\\gateway.conf";

// Why there is no file to read when configPath finds no base directory, as the trampoline and
// the checker both say it.
inline constexpr std::string_view unresolvedConfigPath = "could not resolve %USERPROFILE%";

// MURVO_DESKTOP_CONF as it stands when set; else gateway.conf under USERPROFILE, HOMEDRIVE
// followed by HOMEPATH, or HOME, joined and cleaned as a Windows path; the empty text when
// there is no base directory. Unset and empty variables are alike. Touches no file.
std::string configPath(envLookup& env);

}  // namespace trampoline
