#include "driver/routing.h"

#include "config/config_file.h"
#include "config/config_path.h"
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

routingDecision decideRouting(platform& sys, envLookup& env, config& cfg) {
  routingDecision decision;
  decision.choice = chooseConfig(env, sys.policyValues());
  const configChoice& choice = decision.choice;
  writePolicyLines(sys, choice, true);

  // A configuration that could not be read leaves cfg empty: such a run is never routed,
  // and refused only by the policy, whatever the unread file says.
  const result<std::string> text =
      choice.location.empty() ? result<std::string>(error{std::string(unresolvedConfigPath)})
                              : readConfigFile(sys.files(), choice.location);
  if (text.ok()) cfg.parse(text.value(), sys);

  decision.diagnostics = diagnosticsOn(env);
  decision.outcome = routeUnder(choice, cfg);
  if (decision.outcome == route::routed) return decision;

  const std::string_view reason =
      whyNotRouted(choice, text.ok() ? nullptr : &text.failure().message, cfg);
  if (decision.outcome == route::refused) {
    warnf(sys, "refusing to start Claude Code: %s (%s=closed)", reason,
          choice.closedByPolicy ? policyValueNames[static_cast<size_t>(policyName::failurePolicy)]
                                : "failure_policy");
    writePolicyCause(sys, choice, decision.outcome);
  } else {
    warnf(sys, "Murvo routing is off for this session (%s); starting Claude Code unrouted", reason);
    writePolicyCause(sys, choice, decision.outcome);
    if (decision.diagnostics) {
      warnf(sys, "config path: %s", orUnresolved(choice.location));
      writePolicyLines(sys, choice, false);
    }
  }
  writeSupportLine(sys, choice);
  return decision;
}

}  // namespace trampoline
