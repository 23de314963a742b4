#include "environment/diagnostics.h"

#include "environment/variables.h"

namespace trampoline {

bool diagnosticsOn(platform& sys) {
  std::optional<std::string> value = sys.getEnv(diagnosticsVariable);
  return value && !value->empty() && *value != "0";
}

}  // namespace trampoline
