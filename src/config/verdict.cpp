#include "config/verdict.h"

#include "config/config_file.h"
#include "config/config_path.h"

namespace trampoline {
namespace {

// The parse without a word: the checker tells the lines, the verdict needs the record.
class quietLines final : public lineObserver {
 public:
  void seen(const configLine&, const config&) override {}
};

}  // namespace

route routeOfRun(const configChoice& choice, const config& cfg) {
  const route outcome = routeUnder(choice, cfg);
  const bool closed = cfg.failClosed || choice.closedByPolicy;
  if (outcome == route::routed && closed && !handOffOfHeaders(cfg.headers).fits) {
    return route::refused;
  }
  return outcome;
}

configVerdict judgeConfiguration(fileReader& files, envLookup& env, const policyReading& policy) {
  configVerdict verdict;
  const configChoice choice = chooseConfig(env, policy);
  verdict.location = choice.location;
  verdict.closedByPolicy = choice.closedByPolicy;
  config cfg;
  const result<std::string> text =
      verdict.location.empty() ? result<std::string>(error{std::string(unresolvedConfigPath)})
                               : readConfigFile(files, verdict.location);
  if (text.ok()) {
    quietLines quiet;
    cfg.parse(text.value(), quiet);
  }
  verdict.outcome = routeOfRun(choice, cfg);
  // Of a run the rules route, only the hand-off can have failed.
  if (verdict.outcome != route::routed) {
    verdict.reason =
        routeUnder(choice, cfg) == route::routed
            ? "the configured header lines are longer than an environment variable holds"
            : std::string(whyNotRouted(choice, text.ok() ? nullptr : &text.failure().message, cfg));
  }
  return verdict;
}

}  // namespace trampoline
