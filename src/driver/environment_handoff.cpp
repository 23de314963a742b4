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

bool handOffEnvironment(messageSink& out, environmentView& env, const startJudgement& judged,
                        bool& clearedFirstParty) {
  const config& cfg = judged.record;
  const bool failClosed = judged.closed;
  if (!survives(out, failClosed, "could not set %s: %v", baseURLVariable,
                env.set(baseURLVariable, cfg.baseURL))) {
    return false;
  }
  // Cleared before the assignments, so only a configured value of it reaches the child.
  clearedFirstParty = env.unset(firstPartyVariable);
  // With no admitted line the inherited value, if any, stays as it was.
  if (judged.setsHeaders() &&
      !survives(out, failClosed, "could not set %s: %v", customHeadersVariable,
                env.set(customHeadersVariable, judged.merged.join()))) {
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
