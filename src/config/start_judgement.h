#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "config/policy.h"
#include "config/route.h"
#include "http_headers/header_set.h"
#include "platform/env_lookup.h"
#include "platform/file_reader.h"
#include "platform/policy_values.h"

namespace trampoline {

// Why a configured "header" or "env" line does not reach Claude Code.
enum class lineLoss : uint8_t {
  refused,      // by the line's own rule, as the parse answered: the trampoline warns of it
  noRoom,       // a header of a new name while the inherited lines fill the set: the merge
                // drops it without a word
  joinTooLong,  // a header of the merge, whose lines joined are longer than a variable holds
};

struct lostLine {
  uint32_t number = 0;               // the line of gateway.conf, from 1
  lineKind kind = lineKind::header;  // header or env
  lineLoss why = lineLoss::refused;
  std::string name;  // as refusedHeaderName and refusedEnvName give it; may be empty
};

// Everything one start of the trampoline does with its configuration, judged without a word
// and without touching the environment: the trampoline acts on it, the checker and the
// installer's status only word it.
struct startJudgement {
  configChoice choice;                   // where gateway.conf is, what the policy decides
  std::optional<std::string> readError;  // why it was not read; nothing when it was
  config record;                         // what it holds; empty when it was not read
  route byRules = route::unrouted;       // before the hand-off, which only a routed run tries
  route outcome = route::unrouted;       // what the run does, the hand-off included
  bool closed = false;                   // a failed change ends the run (status 78)
  std::string reason;                    // why a run is not routed; empty when it is

  // Of a routed run: the inherited ANTHROPIC_CUSTOM_HEADERS lines, then the configured ones,
  // as the hand-off sets them, and their length joined.
  headerSet merged;
  size_t inheritedLines = 0;    // the inherited lines the merge holds
  size_t inheritedRefused = 0;  // the inherited lines the header rules refuse
  headerHandOff joined;

  // The configured lines that never reach Claude Code: those the rules refuse on every run,
  // in the file's order, then, of a routed one, those the merge or the join leaves out, in
  // the record's.
  std::vector<lostLine> lost;

  // Whether the hand-off sets ANTHROPIC_CUSTOM_HEADERS: with no line admitted the inherited
  // value, if any, stays as it came.
  bool setsHeaders() const { return !merged.lines.empty(); }
  // Whether a routed run hands the inherited lines to Claude Code as they came: none of them
  // was admitted and nothing was configured in their place, or the join does not fit a
  // variable and the run goes on without it.
  bool leavesInheritedAsItIs() const {
    return outcome == route::routed && inheritedLines + inheritedRefused != 0 &&
           (!setsHeaders() || !joined.fits);
  }
};

// Judges a start whose configuration choice is made and whose file was read as text, or not
// read for readError (then text is ignored); inherited is the ANTHROPIC_CUSTOM_HEADERS value
// of the run's environment. The parse tells each line to lines too, when it is given, which
// may then point into text.
startJudgement judgeRead(configChoice choice, const std::string* readError, std::string_view text,
                         std::string_view inherited, lineObserver* lines = nullptr);

// Locates gateway.conf exactly as a start does, by the environment and the policy values,
// reads it under the same guards and judges the start with the environment's inherited
// headers.
startJudgement judgeStart(fileReader& files, envLookup& env, const policyReading& policy);

}  // namespace trampoline
