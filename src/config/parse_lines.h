#pragma once

// The one parse of gateway.conf, shared by the trampoline's parse and the observed one; each
// is compiled apart, so that the trampoline's carries nothing of the observing.
#include <string_view>

#include "config/base_url.h"
#include "config/config.h"
#include "config/refused_name.h"
#include "text/fold_equal.h"

namespace trampoline {
// Internal to each file that includes this one, as if written there.
namespace {

constexpr std::string_view closedPolicy = "closed";

// Written by editors that mark a file as UTF-8 (Notepad, Windows PowerShell 5).
constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

// Parses the text into cfg and hands every line to tell once it is applied. Refused lines
// are reported to out when reported is true; out is not used otherwise.
template <bool reported, class Tell>
void parseLines(config& cfg, std::string_view text, messageSink* out, Tell tell) {
  if (text.starts_with(utf8ByteOrderMark)) text.remove_prefix(utf8ByteOrderMark.size());
  size_t number = 0;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view whole = text.substr(start, end - start);
    const std::string_view line = trim(whole);
    start = end + 1;
    ++number;

    if (line.empty() || line.front() == '#') {
      tell({number, line.empty() ? lineKind::blank : lineKind::comment, whole, {}, {}, {}, {}});
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      tell({number, lineKind::noEquals, whole, {}, {}, {}, {}});
      continue;
    }
    const std::string_view key = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));
    configLine seen{number, lineKind::unknownKey, whole, key, value, {}, {}};

    if (key == "base_url") {
      seen.kind = lineKind::baseURL;
      cfg.baseURL = value.substr(0, maxBaseURLBytes);
    } else if (key == "header") {
      seen.kind = lineKind::header;
      seen.headerResult = cfg.headers.set(value);
      if (reported && seen.headerResult.refused()) {
        warnf(*out, "ignoring configured header %q (malformed, auth-bearing, or too many)",
              refusedHeaderName(value));
      }
    } else if (key == "env") {
      seen.kind = lineKind::env;
      seen.envResult = cfg.setEnv(value);
      if (reported && seen.envResult.refused()) {
        warnf(*out, "ignoring configured env %q (not allowlisted, malformed, or too many)",
              refusedEnvName(value));
      }
    } else if (key == "failure_policy") {
      seen.kind = lineKind::failurePolicy;
      cfg.failClosed = foldEqual(value, closedPolicy);
    }
    tell(seen);
  }
}

}  // namespace
}  // namespace trampoline
