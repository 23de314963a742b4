#include "environment/diagnostics.h"

namespace trampoline {

bool diagnosticsOn(platform& sys) {
  std::optional<std::string> value = sys.getEnv("CLAUDE_DESKTOP_ENV_DIAGNOSTICS");
  return value && !value->empty() && *value != "0";
}

}  // namespace trampoline
