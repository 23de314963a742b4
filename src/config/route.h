#pragma once

#include "config/base_url.h"
#include "config/config.h"
#include "platform/environment_text.h"
#include "text/utf8.h"

namespace trampoline {

enum class route { routed, unrouted, refused };

// Why a run whose configuration was read is not routed when it names no gateway URL, as the
// trampoline and the checker both say it.
inline constexpr std::string_view noGatewayURL = "no gateway url configured";
// Why a run whose configuration names a gateway URL that validBaseURL refuses is not routed.
inline constexpr std::string_view refusedGatewayURL =
    "gateway url must be https:// or a loopback http:// url";

// The route of a run whose configuration is cfg: through a valid gateway URL; else refused
// under a closed policy; else unrouted. A configuration that could not be read is empty,
// and so is never routed and never refused.
inline route routeFor(const config& cfg) {
  if (!cfg.baseURL.empty() && validBaseURL(cfg.baseURL)) return route::routed;
  return cfg.failClosed ? route::refused : route::unrouted;
}

// What the hand-off of a routed run does with its header lines joined (the inherited ones
// first, then the configured ones): sets them, or, when they are longer than a variable holds,
// fails; the run then ends with 78 under a closed policy and goes on without them under an
// open one. The environment view refuses by the same rule.
struct headerHandOff {
  size_t units = 0;  // the joined lines' length in UTF-16 code units
  bool fits = true;
};
inline headerHandOff handOffOfHeaders(const headerSet& headers) {
  // The length of headers.join(), without making it: a line feed between lines.
  size_t units = headers.lines.empty() ? 0 : headers.lines.size() - 1;
  for (const std::string& line : headers.lines) units += utf16Length(line);
  return {units, fitsInVariable(units)};
}

}  // namespace trampoline
