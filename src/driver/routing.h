#pragma once

#include <string>

#include "config/config.h"
#include "config/route.h"
#include "platform/env_lookup.h"
#include "platform/platform.h"

namespace trampoline {

// What loading the configuration decided, with the values later steps print again.
struct routingDecision {
  route outcome = route::unrouted;
  std::string location;      // of gateway.conf; empty when none could be resolved
  bool diagnostics = false;  // the run's one reading of the diagnostics switch
};

// Locates, reads and parses the configuration into cfg and decides the route, reading the
// variables from env. An unrouted or refused run has had its one line written here; the
// environment is not touched.
routingDecision decideRouting(platform& sys, envLookup& env, config& cfg);

// The configuration path, or "(unresolved)" when none could be found.
std::string orUnresolved(const std::string& location);

}  // namespace trampoline
