#pragma once

#include "config/base_url.h"
#include "config/config.h"

namespace trampoline {

enum class route { routed, unrouted, refused };

// The route of a run whose configuration is cfg: through a valid gateway URL; else refused
// under a closed policy; else unrouted. A configuration that could not be read is empty,
// and so is never routed and never refused.
inline route routeFor(const config& cfg) {
  if (!cfg.baseURL.empty() && validBaseURL(cfg.baseURL)) return route::routed;
  return cfg.failClosed ? route::refused : route::unrouted;
}

}  // namespace trampoline
