/*
 * Turns the text of gateway.conf into a config record, one line at a time: each line is trimmed,
 * split at its first "=", classed by its key and applied before the next is read. Both parse
 * overloads run the same loop and differ only in who is told of the outcome. Nothing clears the
 * record first, so a second parse builds on what the first left.
 */
#include "config/config.h"

#include "config/base_url.h"
#include "config/refused_name.h"
#include "text/fold_equal.h"

namespace trampoline {
namespace {

// Carriage return counts because lines are split at the line feed alone, which leaves one at the
// end of each CRLF line.
bool trimmedByte(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// Written by editors that mark a file as UTF-8 (Notepad, Windows PowerShell 5).
constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string_view trim(std::string_view text) {
  while (!text.empty() && trimmedByte(text.front())) text.remove_prefix(1);
  while (!text.empty() && trimmedByte(text.back())) text.remove_suffix(1);
  return text;
}

envAnswer config::setEnv(std::string_view assignment) {
  const envAssignmentFault fault = envAssignmentFaultOf(assignment);
  if (fault.refused()) return {admission::refused, 0, fault};
  const std::string_view name = envAssignmentName(assignment);
  const std::string_view value = envAssignmentValue(assignment);
  // A replaced entry keeps its index, which preserves the order of first admission.
  for (size_t i = 0; i < env.size(); ++i) {
    if (env[i].key == name) {
      env[i].val = value;
      return {admission::replaced, i, {}};
    }
  }
  // Checked after the search, so a full list still takes a new value for a name it already holds.
  if (env.size() >= maxEnvVars) return {admission::refused, 0, {envFaultKind::tooMany, 0}};
  env.push_back(envVar{std::string(name), std::string(value)});
  return {admission::appended, env.size() - 1, {}};
}

lineKind kindOfKey(std::string_view key) {
  for (const configKey& known : configKeys) {
    if (key == known.name) return known.kind;
  }
  return lineKind::unknownKey;
}

void warnRefusedLine(messageSink& out, lineKind kind, std::string_view name) {
  if (kind == lineKind::header) {
    warnf(out, "ignoring configured header %q (malformed, auth-bearing, or too many)", name);
  } else {
    warnf(out, "ignoring configured env %q (not allowlisted, malformed, or too many)", name);
  }
}

void config::parse(std::string_view text, messageSink& out) {
  parseLines(text, &out, nullptr);
}

void config::parse(std::string_view text, lineObserver& observer) {
  parseLines(text, nullptr, &observer);
}

void config::parseLines(std::string_view text, messageSink* out, lineObserver* observer) {
  if (text.starts_with(utf8ByteOrderMark)) text.remove_prefix(utf8ByteOrderMark.size());
  size_t number = 0;
  // The "<=" gives empty text one blank line, and a final line feed one more: for "a\n" the second
  // pass starts at 2, the size, and leaves start at 3.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view whole = text.substr(start, end - start);
    const std::string_view line = trim(whole);
    start = end + 1;
    configLine seen{++number, lineKind::blank, whole, {}, {}, {}, {}};

    const size_t equals = line.find('=');
    if (line.empty() || line.front() == '#') {
      seen.kind = line.empty() ? lineKind::blank : lineKind::comment;
    } else if (equals == std::string_view::npos) {
      seen.kind = lineKind::noEquals;
    } else {
      // Later "=" signs stay in the value: "env = A=b" gives the key "env" and the value "A=b".
      seen.key = trim(line.substr(0, equals));
      seen.value = trim(line.substr(equals + 1));
      seen.kind = kindOfKey(seen.key);
    }
    switch (seen.kind) {
      case lineKind::baseURL:
        // The last line wins even when its value is empty, and the URL is cut here without being
        // judged.
        baseURL = seen.value.substr(0, maxBaseURLBytes);
        break;
      case lineKind::header:
        seen.headerResult = headers.set(seen.value);
        if (out && seen.headerResult.refused()) {
          warnRefusedLine(*out, lineKind::header, refusedHeaderName(seen.value));
        }
        break;
      case lineKind::env:
        seen.envResult = setEnv(seen.value);
        if (out && seen.envResult.refused()) {
          warnRefusedLine(*out, lineKind::env, refusedEnvName(seen.value));
        }
        break;
      case lineKind::failurePolicy:
        // Any other value sets this back to false, undoing an earlier "closed".
        failClosed = foldEqual(seen.value, "closed");
        break;
      case lineKind::blank:
      case lineKind::comment:
      case lineKind::noEquals:
      case lineKind::unknownKey:
        break;
    }
    if (observer) observer->seen(seen, *this);
  }
}

}  // namespace trampoline
