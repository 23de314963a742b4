#include "config/config.h"

#include "config/base_url.h"
#include "unicode/fold_equal.h"

namespace trampoline {
namespace {

constexpr size_t reportedNameBytes = 40;
constexpr std::string_view closedPolicy = "closed";

bool trimmedByte(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// A value typed without its separator may hold a credential after the name; the name
// then ends at the first blank or tab so that the credential is never shown.
std::string_view beforeBlank(std::string_view text) {
  return text.substr(0, text.find_first_of(" \t"));
}

std::string_view refusedEnvName(std::string_view value) {
  const size_t equals = value.find('=');
  const std::string_view name =
      equals == std::string_view::npos ? beforeBlank(value) : value.substr(0, equals);
  return trim(name.substr(0, reportedNameBytes));
}

std::string_view refusedHeaderName(std::string_view value) {
  std::string_view name = headerName(value);
  if (value.find(':') == std::string_view::npos) name = beforeBlank(name);
  return name.substr(0, reportedNameBytes);
}

}  // namespace

std::string_view trim(std::string_view text) {
  while (!text.empty() && trimmedByte(text.front())) text.remove_prefix(1);
  while (!text.empty() && trimmedByte(text.back())) text.remove_suffix(1);
  return text;
}

bool config::setEnv(std::string_view assignment) {
  const size_t equals = assignment.find('=');
  if (equals == std::string_view::npos || equals == 0) return false;
  const std::string_view name = trim(assignment.substr(0, equals));
  const std::string_view value = trim(assignment.substr(equals + 1));
  if (!envAllowed(name) || !validEnvValue(value)) return false;
  for (envVar& held : env) {
    if (held.key == name) {
      held.val = value;
      return true;
    }
  }
  if (env.size() >= maxEnvVars) return false;
  env.push_back(envVar{std::string(name), std::string(value)});
  return true;
}

void config::parse(std::string_view text, messageSink& out) {
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim(text.substr(start, end - start));
    start = end + 1;

    if (line.empty() || line.front() == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));

    if (key == "base_url") {
      baseURL = value.substr(0, maxBaseURLBytes);
    } else if (key == "header") {
      const int64_t dropped_before = headers.dropped;
      headers.set(value);
      if (headers.dropped > dropped_before) {
        warnf(out, "ignoring configured header %q (malformed, auth-bearing, or too many)",
              refusedHeaderName(value));
      }
    } else if (key == "env") {
      if (!setEnv(value)) {
        warnf(out, "ignoring configured env %q (not allowlisted, malformed, or too many)",
              refusedEnvName(value));
      }
    } else if (key == "failure_policy") {
      failClosed = foldEqual(value, closedPolicy);
    }
  }
}

}  // namespace trampoline
