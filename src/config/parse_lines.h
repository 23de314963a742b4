#pragma once

// The one parse of gateway.conf, shared by the trampoline's parse and the observed one; each
// is compiled apart, so that the trampoline's carries nothing of the observing.
#include <algorithm>
#include <string_view>

#include "config/base_url.h"
#include "config/config.h"
#include "config/env_allowlist.h"
#include "text/fold_equal.h"

namespace trampoline {
// Internal to each file that includes this one, as if written there.
namespace {

constexpr size_t reportedNameBytes = 40;
constexpr std::string_view closedPolicy = "closed";

// Written by editors that mark a file as UTF-8 (Notepad, Windows PowerShell 5).
constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

inline bool isEnvNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A refused line is named by the leading run of the bytes a name may hold of what stands
// before its separator, and never by more: a line typed with a wrong separator, a blank or a
// look-alike in its place may hold a credential right after the name, and the right
// separator later in it (base64 padding, a ":" in a token) does not make that a name. A line
// without its separator whose run fills it is no name at all but may be a pasted token, and
// is named by nothing.
inline std::string_view refusedName(std::string_view name, bool separated, bool (*nameByte)(char)) {
  size_t end = 0;
  while (end < name.size() && nameByte(name[end])) ++end;
  if (!separated && end == name.size()) return {};
  return name.substr(0, std::min(end, reportedNameBytes));
}

inline std::string_view refusedEnvName(std::string_view value) {
  const std::string_view name = envAssignmentName(value);
  // An allow-listed name alone is what it looks like: a value forgotten, no token.
  if (envAllowed(name)) return name;
  return refusedName(name, value.find('=') != std::string_view::npos, isEnvNameByte);
}

inline std::string_view refusedHeaderName(std::string_view value) {
  return refusedName(headerName(value), value.find(':') != std::string_view::npos,
                     isHeaderTokenByte);
}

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
