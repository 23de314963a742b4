#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trampoline {

// Where gateway.conf lies under the base directory.
inline constexpr std::string_view configRelativePath = ".murvo\\desktop\\gateway.conf";

// The environment as configPath reads it: a variable's value, nothing when it is not set.
class envLookup {
 public:
  virtual ~envLookup() = default;
  virtual std::optional<std::string> get(std::string_view name) = 0;
};

// MURVO_DESKTOP_CONF as it stands when set; else gateway.conf under USERPROFILE, HOMEDRIVE
// followed by HOMEPATH, or HOME, joined and cleaned as a Windows path; the empty text when
// there is no base directory. Unset and empty variables are alike. Touches no file.
std::string configPath(envLookup& env);

}  // namespace trampoline
