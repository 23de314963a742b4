#include "base/build_info.h"

namespace trampoline {

extern const char identificationMarker[43] = "MURVO-CLAUDE-TRAMPOLINE::do-not-remove::v1";

}  // namespace trampoline
