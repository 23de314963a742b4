#include "driver/routing.h"

#include "config/diagnostics.h"

namespace trampoline {

std::string orUnresolved(const std::string& location) {
  return location.empty() ? std::string("(unresolved)") : location;
}

void writeSupportLine(messageSink& out, const configChoice& choice) {
  if (!choice.supportText.empty()) warnf(out, "%s", std::string_view(choice.supportText));
}

void writePolicyLines(messageSink& out, const configChoice& choice, bool ignored) {
  for (size_t name = 0; name < policyValueCount; ++name) {
    const policyProblem problem = choice.problem[name];
    if (ignored ? problem == policyProblem::none : !choice.inEffect(name)) continue;
    warnf(out, "policy: %s from %s%s%s", policyValueNames[name], policyScopeName(choice.from[name]),
          ignored ? " ignored: " : "", policyProblemText(problem));
  }
}

namespace {

// After a refusal or a routing-off line that a policy value caused, when the administrator
// gave no support line of their own: that the organisation set this up, and the file it
// names, so a user knows it is not theirs to mend.
void writePolicyCause(messageSink& out, const configChoice& choice, route outcome) {
  if (!choice.supportText.empty()) return;
  if (outcome == route::refused && choice.closedByPolicy) {
    // An ignored ConfigFile refuses whatever file the run fell back to: naming that one
    // would send the user to mend a file that cannot help.
    if (choice.problemOf(policyName::configFile) != policyProblem::none) {
      warnf(out,
            "your organisation's policy requires Claude Code to go through its gateway, and "
            "its ConfigFile value names no file to read");
    } else {
      warnf(out,
            "your organisation's policy requires Claude Code to go through its gateway; the "
            "config file looked for is %s",
            orUnresolved(choice.location));
    }
  } else if (choice.byPolicy) {
    warnf(out,
          "your organisation's policy names the config file of its gateway; the file looked "
          "for is %s",
          choice.location);
  }
}

}  // namespace

routingDecision decideRouting(platform& sys, envLookup& env) {
  routingDecision decision{judgeStart(sys.files(), env, sys.policyValues())};
  const startJudgement& judged = decision.judged;
  const configChoice& choice = judged.choice;
  writePolicyLines(sys, choice, true);
  for (const lostLine& line : judged.lost) {
    if (line.why == lineLoss::refused) warnRefusedLine(sys, line.kind, line.name);
  }

  decision.diagnostics = diagnosticsOn(env);
  if (judged.byRules == route::routed) return decision;

  const std::string_view reason = judged.reason;
  if (judged.byRules == route::refused) {
    warnf(sys, "refusing to start Claude Code: %s (%s=closed)", reason,
          choice.closedByPolicy ? policyValueNames[static_cast<size_t>(policyName::failurePolicy)]
                                : "failure_policy");
    writePolicyCause(sys, choice, judged.byRules);
  } else {
    warnf(sys, "Murvo routing is off for this session (%s); starting Claude Code unrouted", reason);
    writePolicyCause(sys, choice, judged.byRules);
    if (decision.diagnostics) {
      warnf(sys, "config path: %s", orUnresolved(choice.location));
      writePolicyLines(sys, choice, false);
    }
  }
  writeSupportLine(sys, choice);
  return decision;
}

}  // namespace trampoline
