#include "driver/routing.h"

#include "config/config_file.h"
#include "config/config_path.h"
#include "config/diagnostics.h"
#include "config/verdict.h"

namespace trampoline {

std::string orUnresolved(const std::string& location) {
  return location.empty() ? std::string("(unresolved)") : location;
}

routingDecision decideRouting(platform& sys, envLookup& env, config& cfg) {
  routingDecision decision;
  decision.location = configPath(env);

  // A configuration that could not be read leaves cfg empty: such a run is never routed
  // and never refused, whatever the unread file says.
  maybeError load_error;
  if (decision.location.empty()) {
    load_error = error{std::string(unresolvedConfigPath)};
  } else {
    result<std::string> text = readConfigFile(sys.files(), decision.location);
    if (text.ok()) {
      cfg.parse(text.value(), sys);
    } else {
      load_error = text.failure();
    }
  }

  decision.diagnostics = diagnosticsOn(env);
  decision.outcome = routeFor(cfg);
  if (decision.outcome == route::routed) return decision;

  const std::string reason = whyNotRouted(load_error, cfg);

  if (decision.outcome == route::refused) {
    warnf(sys, "refusing to start Claude Code: %s (failure_policy=closed)", reason);
    return decision;
  }
  warnf(sys, "Murvo routing is off for this session (%s); starting Claude Code unrouted", reason);
  if (decision.diagnostics) warnf(sys, "config path: %s", orUnresolved(decision.location));
  return decision;
}

}  // namespace trampoline
