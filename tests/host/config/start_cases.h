#pragma once

// Starts that the trampoline, the checker and the installer's status must judge alike: each
// caller's tests run every row through its own program and find the same route.

#include <optional>
#include <string>
#include <vector>

#include "config/route.h"
#include "config/start_judgement.h"

namespace trampoline::testing {

// count lines "header = PREFIXn: vvv…" (or without "header = " for an inherited value), each
// of value_bytes bytes of value.
inline std::string headerLines(const std::string& prefix, int count, size_t value_bytes) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += prefix + std::to_string(i) + ": " + std::string(value_bytes, 'v') + "\n";
  }
  return text;
}

struct startCase {
  const char* name;
  std::optional<std::string> file;  // gateway.conf's text; nothing: there is no such file
  std::string inherited;            // ANTHROPIC_CUSTOM_HEADERS of the run; empty: unset
  bool closedByPolicy;              // the machine's FailurePolicy value is "closed"
  route outcome;                    // what the run does, its hand-off included
  std::string reason;               // why it is not routed
  // The configured lines that do not reach Claude Code, as describe() words them.
  std::vector<std::string> lost;
  bool inheritedAsItCame = false;  // the child gets the inherited value untouched
};

inline std::string describe(const lostLine& line) {
  const char* why = line.why == lineLoss::refused  ? "refused"
                    : line.why == lineLoss::noRoom ? "no room"
                                                   : "join too long";
  return std::to_string(line.number) + (line.kind == lineKind::header ? " header " : " env ") +
         line.name + ": " + why;
}

// count configured "X-Conf-n" lines from the line first on, each left out by the join.
inline std::vector<std::string> joinedTooLong(int first, int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) {
    lines.push_back(std::to_string(first + i - 1) + " header X-Conf-" + std::to_string(i) +
                    ": join too long");
  }
  return lines;
}

inline std::vector<std::string> described(const startJudgement& judged) {
  std::vector<std::string> lines;
  for (const lostLine& line : judged.lost) lines.push_back(describe(line));
  return lines;
}

inline const std::vector<startCase>& startCases() {
  const std::string gateway = "base_url = https://gw.example/v1\n";
  const std::string closed = "failure_policy = closed\n";
  // Six configured lines fit a variable alone; with three inherited ones they do not.
  const std::string six = headerLines("header = X-Conf-", 6, 4000);
  const std::string three = headerLines("X-Inh-", 3, 4000);
  // Nine inherited lines are longer than a variable holds by themselves.
  const std::string nine = headerLines("X-Inh-", 9, 4000);
  const std::string too_long_joined =
      "the configured and inherited header lines are longer than an environment variable holds";
  static const std::vector<startCase> cases = {
      {"routed", gateway + "header = X-A: 1\n", "", false, route::routed, "", {}},
      {"no file", std::nullopt, "", false, route::unrouted, "no config file", {}},
      {"no gateway url",
       "header = X-A: 1\n",
       "",
       false,
       route::unrouted,
       "no gateway url configured",
       {}},
      {"no gateway url, the file closes",
       closed,
       "",
       false,
       route::refused,
       "no gateway url configured",
       {}},
      {"no file, the policy closes", std::nullopt, "", true, route::refused, "no config file", {}},
      {"unreadable: only the policy closes",
       closed + std::string(70000, '#'),
       "",
       false,
       route::unrouted,
       "config is too large",
       {}},
      {"unreadable, the policy closes",
       std::string(70000, '#'),
       "",
       true,
       route::refused,
       "config is too large",
       {}},
      {"lines the rules refuse, routed",
       gateway + "header = Authorization: x\nenv = OTHER=1\nenv = ENABLE_TOOL_SEARCH=1\n",
       "",
       false,
       route::routed,
       "",
       {"2 header Authorization: refused", "3 env OTHER: refused"}},
      {"lines the rules refuse, unrouted",
       "header = Authorization: x\n",
       "",
       false,
       route::unrouted,
       "no gateway url configured",
       {"1 header Authorization: refused"}},
      {"inherited lines, short",
       gateway + "header = X-A: 1\n",
       "X-Inh: 1\r\nAuthorization: x\n",
       false,
       route::routed,
       "",
       {}},
      {"inherited and configured too long joined, the file closes", gateway + closed + six, three,
       false, route::refused, too_long_joined, joinedTooLong(3, 6)},
      {"inherited and configured too long joined, the policy closes", gateway + six, three, true,
       route::refused, too_long_joined, joinedTooLong(2, 6)},
      {"inherited and configured too long joined, open", gateway + six, three, false, route::routed,
       "", joinedTooLong(2, 6), true},
      {"configured alone too long joined, closed",
       gateway + closed + headerLines("header = X-Conf-", 9, 4000), "", false, route::refused,
       "the configured header lines are longer than an environment variable holds",
       joinedTooLong(3, 9)},
      {"inherited alone too long joined, no header configured, closed",
       gateway + closed,
       nine,
       false,
       route::refused,
       "the inherited header lines are longer than an environment variable holds",
       {}},
      {"inherited alone too long joined, every configured header refused, closed",
       gateway + closed + "header = Authorization: x\n",
       nine,
       true,
       route::refused,
       "the inherited header lines are longer than an environment variable holds",
       {"3 header Authorization: refused"}},
      {"inherited alone too long joined, no header configured, open",
       gateway,
       nine,
       false,
       route::routed,
       "",
       {},
       true},
      {"every inherited line refused, none configured",
       gateway,
       "Authorization: Bearer x\nX Bad: 1\n",
       false,
       route::routed,
       "",
       {},
       true},
      {"every inherited line refused, the configured one too",
       gateway + "header = X Bad: 2\n",
       "Authorization: Bearer x\n",
       false,
       route::routed,
       "",
       {"2 header : refused"},
       true},
      {"every inherited line refused, one configured",
       gateway + "header = X-A: 1\n",
       "Authorization: Bearer x\n",
       false,
       route::routed,
       "",
       {}},
      {"inherited lines fill the set",
       gateway + "header = X-New: 1\nheader = X-Inh-7: 2\n",
       headerLines("X-Inh-", 32, 1),
       false,
       route::routed,
       "",
       {"2 header X-New: no room"}},
  };
  return cases;
}

}  // namespace trampoline::testing
