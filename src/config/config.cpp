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

// Written by editors that mark a file as UTF-8 (Notepad, Windows PowerShell 5).
constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

bool isEnvNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A value typed without its separator may hold a credential right after the name, joined
// by any character at all (a wrong separator, a look-alike colon, a no-break space), so the
// name is then only its leading run of the bytes a name may hold.
std::string_view leadingRun(std::string_view text, bool (*nameByte)(char)) {
  size_t end = 0;
  while (end < text.size() && nameByte(text[end])) ++end;
  return text.substr(0, end);
}

std::string_view refusedEnvName(std::string_view value) {
  const size_t equals = value.find('=');
  const std::string_view name =
      equals == std::string_view::npos ? leadingRun(value, isEnvNameByte) : value.substr(0, equals);
  return trim(name.substr(0, reportedNameBytes));
}

std::string_view refusedHeaderName(std::string_view value) {
  std::string_view name = headerName(value);
  if (value.find(':') == std::string_view::npos) name = leadingRun(name, isHeaderTokenByte);
  return name.substr(0, reportedNameBytes);
}

}  // namespace

std::string_view trim(std::string_view text) {
  while (!text.empty() && trimmedByte(text.front())) text.remove_prefix(1);
  while (!text.empty() && trimmedByte(text.back())) text.remove_suffix(1);
  return text;
}

envAssignmentFault config::setEnv(std::string_view assignment) {
  const envAssignmentFault fault = envAssignmentFaultOf(assignment);
  if (fault.refused()) return fault;
  const size_t equals = assignment.find('=');
  const std::string_view name = trim(assignment.substr(0, equals));
  const std::string_view value = trim(assignment.substr(equals + 1));
  for (envVar& held : env) {
    if (held.key == name) {
      held.val = value;
      return {};
    }
  }
  if (env.size() >= maxEnvVars) return {envFaultKind::tooMany, 0};
  env.push_back(envVar{std::string(name), std::string(value)});
  return {};
}

void config::parse(std::string_view text, messageSink& out) {
  if (text.starts_with(utf8ByteOrderMark)) text.remove_prefix(utf8ByteOrderMark.size());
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
      if (headers.set(value).refused()) {
        warnf(out, "ignoring configured header %q (malformed, auth-bearing, or too many)",
              refusedHeaderName(value));
      }
    } else if (key == "env") {
      if (setEnv(value).refused()) {
        warnf(out, "ignoring configured env %q (not allowlisted, malformed, or too many)",
              refusedEnvName(value));
      }
    } else if (key == "failure_policy") {
      failClosed = foldEqual(value, closedPolicy);
    }
  }
}

}  // namespace trampoline
