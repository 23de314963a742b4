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

std::string whyNotRouted(const configChoice& choice, const std::string* loadError,
                         const config& cfg) {
  // Under a closed policy an ignored ConfigFile refuses whatever the file it fell back to.
  if (choice.closedByPolicy && choice.problemOf(policyName::configFile) != policyProblem::none) {
    return "the ConfigFile policy is ignored";
  }
  if (loadError) return *loadError;
  if (cfg.baseURL.empty()) return std::string(noGatewayURL);
  if (!validBaseURL(cfg.baseURL)) return std::string(refusedGatewayURL);
  return "the configured header lines are longer than an environment variable holds";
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
  if (verdict.outcome != route::routed) {
    verdict.reason = whyNotRouted(choice, text.ok() ? nullptr : &text.failure().message, cfg);
  }
  return verdict;
}

}  // namespace trampoline
