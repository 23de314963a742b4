#pragma once

#include <string>

#include "config/policy.h"
#include "config/start_judgement.h"
#include "platform/env_lookup.h"
#include "platform/platform.h"

namespace trampoline {

// What the start was judged to do, with the values later steps print again.
struct routingDecision {
  startJudgement judged;
  bool diagnostics = false;  // the run's one reading of the diagnostics switch
};

// Judges the start, reading the variables from env and the files and policy values from sys,
// and words it: a policy value that does not count has had its line written here, then each
// configured line the rules refuse, and an unrouted or refused run its own, with the support
// line after it, or without one, when a policy value caused it, a line that says so and names
// the file looked for; the environment is not touched. A routed run whose joined headers do
// not fit a variable is refused by its hand-off, in the system's words.
routingDecision decideRouting(platform& sys, envLookup& env);

// The configuration path, or "(unresolved)" when none could be found.
std::string orUnresolved(const std::string& location);

// The administrator's support line, when the policy gives one.
void writeSupportLine(messageSink& out, const configChoice& choice);

// One line for each policy value in effect, "policy: ConfigFile from HKLM", or with ignored
// for each that is present and does not count, "policy: ConfigFile from HKLM ignored: it is
// empty".
void writePolicyLines(messageSink& out, const configChoice& choice, bool ignored);

}  // namespace trampoline
