/*
 * Builds the version line and holds the marker's one definition.
 */
#include "base/build_info.h"

namespace trampoline {

// 42 characters and the closing null make 43.
extern const char identificationMarker[43] = "MURVO-CLAUDE-TRAMPOLINE::do-not-remove::v1";

std::string versionLine(std::string_view program) {
  return std::string(program) + " " + projectVersion + " (build " + buildId + ")\n";
}

}  // namespace trampoline
