#include "driver/environment_handoff.h"

#include "config/variables.h"

namespace trampoline {
namespace {

// Reports a failed change; answers whether the run may go on.
bool survives(messageSink& out, bool failClosed, std::string_view format, std::string_view name,
              const maybeError& failure) {
  if (!failure) return true;
  warnf(out, format, name, *failure);
  return !failClosed;
}

}  // namespace

bool handOffEnvironment(messageSink& out, environmentView& env, const config& cfg, bool failClosed,
                        handedOver& done) {
  headerSet& merged = done.merged;
  mergeHeaders(merged, env.get(customHeadersVariable).value_or(std::string()), cfg.headers.lines,
               [](const headerAnswer&) {});

  if (!survives(out, failClosed, "could not set %s: %v", baseURLVariable,
                env.set(baseURLVariable, cfg.baseURL))) {
    return false;
  }
  // Cleared before the assignments, so only a configured value of it reaches the child.
  done.clearedFirstParty = env.unset(firstPartyVariable);
  // With no admitted line the inherited value, if any, stays as it was.
  if (!merged.lines.empty() &&
      !survives(out, failClosed, "could not set %s: %v", customHeadersVariable,
                env.set(customHeadersVariable, merged.join()))) {
    return false;
  }
  for (const envVar& entry : cfg.env) {
    if (!survives(out, failClosed, "could not set %s: %v", entry.key,
                  env.set(entry.key, entry.val))) {
      return false;
    }
  }
  return true;
}

}  // namespace trampoline
