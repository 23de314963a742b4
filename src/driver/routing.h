#pragma once

#include <string>

#include "config/config.h"
#include "config/policy.h"
#include "config/route.h"
#include "platform/env_lookup.h"
#include "platform/platform.h"

namespace trampoline {

// What loading the configuration decided, with the values later steps print again.
struct routingDecision {
  route outcome = route::unrouted;
  configChoice choice;       // where gateway.conf is, and what the policy values decide
  bool diagnostics = false;  // the run's one reading of the diagnostics switch

  // Under a closed policy, the file's or the administrator's, a failed change ends the run.
  bool failClosed(const config& cfg) const { return cfg.failClosed || choice.closedByPolicy; }
};

// Locates, reads and parses the configuration into cfg and decides the route, reading the
// variables from env and the policy values from sys. A policy value that does not count has
// had its line written here, and an unrouted or refused run its own, with the support line
// after it, or without one, when a policy value caused it, a line that says so and names the
// file looked for; the environment is not touched.
routingDecision decideRouting(platform& sys, envLookup& env, config& cfg);

// The configuration path, or "(unresolved)" when none could be found.
std::string orUnresolved(const std::string& location);

// The administrator's support line, when the policy gives one.
void writeSupportLine(messageSink& out, const configChoice& choice);

// One line for each policy value in effect, "policy: ConfigFile from HKLM", or with ignored
// for each that is present and does not count, "policy: ConfigFile from HKLM ignored: it is
// empty".
void writePolicyLines(messageSink& out, const configChoice& choice, bool ignored);

}  // namespace trampoline
