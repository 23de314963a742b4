#include "driver/run.h"

#include "base/exit_status.h"
#include "child/launch.h"
#include "config/config.h"
#include "driver/diagnostics_report.h"
#include "driver/environment_handoff.h"
#include "driver/routing.h"
#include "paths/windows_path.h"

namespace trampoline {

inline constexpr std::string_view realExecutableName = "claude.vendor.exe";

uint32_t runTrampoline(platform& sys) {
  result<std::string> own = sys.ownPath();
  if (!own.ok()) {
    warnf(sys, "could not determine my own path: %v", own.failure());
    return exitConfig;
  }
  // Reached through a link, the real executable is the one beside the link's target.
  const std::string own_path = sys.resolveLinks(own.value()).value_or(own.value());
  const std::string real_path = joinPath(directoryPart(own_path), realExecutableName);

  result<pathStatus> real = sys.statusFollowingLinks(real_path);
  if (!real.ok() || real.value().directory) {
    warnf(sys, "the real Claude Code binary is missing: %s", real_path);
    warnf(sys,
          "re-run `npx murvo-claude` to repair this install, or delete this version directory "
          "to let Claude Desktop download it again");
    return exitOsFile;
  }

  // Listed once: every read and change below works on what the child will receive.
  environmentView env(sys, sys.environmentList());
  config cfg;
  const routingDecision decision = decideRouting(sys, env, cfg);
  if (decision.outcome == route::refused) return exitConfig;

  if (decision.outcome == route::routed) {
    headerSet merged;
    if (!handOffEnvironment(sys, env, cfg, merged)) return exitConfig;
    if (decision.diagnostics) {
      writeDiagnosticsReport(sys, env, cfg, merged, decision.location, real_path);
    }
  }

  // An empty or blank own line names no argument 0: the path the system gave stands in.
  return launchReal(sys, env.block(), real_path, own.value(), decision.diagnostics);
}

}  // namespace trampoline
