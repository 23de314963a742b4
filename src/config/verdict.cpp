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

route routeOfRun(const config& cfg) {
  const route outcome = routeFor(cfg);
  if (outcome == route::routed && cfg.failClosed && !handOffOfHeaders(cfg.headers).fits) {
    return route::refused;
  }
  return outcome;
}

std::string whyNotRouted(const maybeError& loadError, const config& cfg) {
  if (loadError) return loadError->message;
  if (cfg.baseURL.empty()) return std::string(noGatewayURL);
  if (!validBaseURL(cfg.baseURL)) return std::string(refusedGatewayURL);
  return "the configured header lines are longer than an environment variable holds";
}

configVerdict judgeConfiguration(fileReader& files, envLookup& env) {
  configVerdict verdict;
  verdict.location = configPath(env);
  config cfg;
  maybeError load_error;
  if (verdict.location.empty()) {
    load_error = error{std::string(unresolvedConfigPath)};
  } else {
    result<std::string> text = readConfigFile(files, verdict.location);
    if (text.ok()) {
      quietLines quiet;
      cfg.parse(text.value(), quiet);
    } else {
      load_error = text.failure();
    }
  }
  verdict.outcome = routeOfRun(cfg);
  if (verdict.outcome != route::routed) verdict.reason = whyNotRouted(load_error, cfg);
  return verdict;
}

}  // namespace trampoline
