#pragma once

#include <string>

#include "base/error.h"
#include "config/config.h"
#include "config/policy.h"
#include "config/route.h"
#include "platform/env_lookup.h"
#include "platform/file_reader.h"

namespace trampoline {

// The route a run takes under the policy values of choice with the configuration cfg, the
// hand-off included: a routed run whose configured header lines are longer than a variable
// holds fails its hand-off, and ends with 78 under a closed policy (the file's or the
// administrator's).
route routeOfRun(const configChoice& choice, const config& cfg);

// What every start of the trampoline makes of the gateway.conf this user's runs read: where it
// lies (empty when no location could be resolved), the route and, when not routed, why.
// Never its content.
struct configVerdict {
  std::string location;
  route outcome = route::unrouted;
  std::string reason;
  bool closedByPolicy = false;  // the FailurePolicy policy value closes the runs
};

// Locates gateway.conf exactly as the trampoline does, by the environment and the policy
// values together, reads it under the same guards and judges it by the same rules; reports
// nothing and writes nothing.
configVerdict judgeConfiguration(fileReader& files, envLookup& env, const policyReading& policy);

}  // namespace trampoline
