#include "driver/run.h"

#include "base/exit_status.h"
#include "base/version_directory.h"
#include "child/launch.h"
#include "driver/diagnostics_report.h"
#include "driver/environment_handoff.h"
#include "driver/routing.h"
#include "driver/self_start.h"
#include "paths/windows_path.h"

namespace trampoline {

namespace {

// A version directory that cannot run: what is wrong, and how to mend it.
uint32_t brokenInstall(platform& sys, std::string_view what, const std::string& real_path) {
  warnf(sys, what, real_path);
  warnf(sys,
        "re-run `npx murvo-claude` to repair this install, or delete this version directory "
        "to let Claude Desktop download it again");
  return exitOsFile;
}

}  // namespace

uint32_t runTrampoline(platform& sys) {
  result<std::string> own = sys.ownPath();
  if (!own.ok()) {
    warnf(sys, "could not determine my own path: %v", own.failure());
    return exitConfig;
  }
  // Reached through a link, the real executable is the one beside the link's target.
  const std::optional<std::string> resolved = sys.resolveLinks(own.value());
  const std::string& own_path = resolved ? *resolved : own.value();
  const std::string real_path = joinPath(directoryPart(own_path), vendorName);

  result<pathStatus> real = sys.statusFollowingLinks(real_path);
  if (!real.ok() || real.value().directory) {
    return brokenInstall(sys, "the real Claude Code binary is missing: %s", real_path);
  }
  if (startsATrampoline(sys, own_path, real_path)) {
    return brokenInstall(sys, "the real Claude Code binary is a copy of this trampoline: %s",
                         real_path);
  }

  // Listed once: every read and change below works on what the child will receive.
  environmentView env(sys, sys.environmentList());
  const routingDecision decision = decideRouting(sys, env);
  const startJudgement& judged = decision.judged;
  if (judged.byRules == route::refused) return exitConfig;

  if (judged.byRules == route::routed) {
    bool cleared_first_party = false;
    if (!handOffEnvironment(sys, env, judged, cleared_first_party)) {
      writeSupportLine(sys, judged.choice);
      return exitConfig;
    }
    if (decision.diagnostics) {
      writeDiagnosticsReport(sys, env, judged.record, judged.merged, cleared_first_party,
                             judged.choice, real_path);
    }
  }

  // An empty or blank own line names no argument 0: the path the system gave stands in.
  return launchReal(sys, env.block(), real_path, own.value(), decision.diagnostics);
}

}  // namespace trampoline
