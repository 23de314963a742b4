#pragma once

#include <string>

#include "base/error.h"
#include "config/config.h"
#include "config/route.h"
#include "platform/env_lookup.h"
#include "platform/file_reader.h"

namespace trampoline {

// Why a run whose configuration names a gateway URL that validBaseURL refuses is not routed,
// as the trampoline says it.
inline constexpr std::string_view refusedGatewayURL =
    "gateway url must be https:// or a loopback http:// url";

// The route a run takes with the configuration cfg, the hand-off included: a routed run
// whose configured header lines are longer than a variable holds fails its hand-off, and
// ends with 78 under a closed policy.
route routeOfRun(const config& cfg);

// Why a run that is not routed is not, in the trampoline's own words, from the configuration
// cfg or the error that kept it from being read. Of a configuration whose gateway URL is
// usable, only the hand-off can have failed.
std::string whyNotRouted(const maybeError& loadError, const config& cfg);

// What every start of the trampoline makes of the gateway.conf this user's runs read: where it
// lies (empty when no location could be resolved), the route and, when not routed, why.
// Never its content.
struct configVerdict {
  std::string location;
  route outcome = route::unrouted;
  std::string reason;
};

// Locates gateway.conf exactly as the trampoline does, reads it under the same guards and
// judges it by the same rules; reports nothing and writes nothing.
configVerdict judgeConfiguration(fileReader& files, envLookup& env);

}  // namespace trampoline
