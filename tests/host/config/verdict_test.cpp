#include "config/verdict.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "child/environment_view.h"
#include "driver/routing.h"
#include "fake_platform.h"

namespace trampoline {
namespace {

using testing::fakePlatform;

constexpr const char* confPath = "C:\\Users\\ann\\.murvo\\desktop\\gateway.conf";

// Header lines that fit one by one and, joined, are longer than a variable holds.
std::string longHeaders() {
  std::string text;
  for (int i = 0; i < 32; ++i) {
    text += "header = X-Filler-" + std::to_string(i) + ": " + std::string(1100, 'v') + "\n";
  }
  return text;
}

// The verdict a status gives is the run's own: the route the trampoline takes, and the
// reason it prints in its routing-off or refusal line.
TEST(JudgeConfiguration, TheRouteAndTheReasonOfEveryStart) {
  using kind = registryValue::kind;
  const struct {
    const char* name;
    bool profile;                     // USERPROFILE set
    std::optional<std::string> file;  // gateway.conf text; nothing: no such file
    route outcome;
    const char* reason;
    // Policy values: FailurePolicy and ConfigFile of the machine's key, when not empty.
    const char* failurePolicy = "";
    const char* configFile = "";
  } cases[] = {
      {"routing", true, "base_url = https://gw.example\n", route::routed, ""},
      {"no config file", true, std::nullopt, route::unrouted, "no config file"},
      {"no location", false, std::nullopt, route::unrouted, "could not resolve %USERPROFILE%"},
      {"no gateway url", true, "header = X-A: 1\n", route::unrouted, "no gateway url configured"},
      {"a refused url", true, "base_url = http://gw.example\n", route::unrouted,
       "gateway url must be https:// or a loopback http:// url"},
      {"closed, no gateway", true, "failure_policy = closed\n", route::refused,
       "no gateway url configured"},
      {"closed, a refused url", true, "failure_policy = closed\nbase_url = ftp://x\n",
       route::refused, "gateway url must be https:// or a loopback http:// url"},
      {"closed, unreadable: never refused", true, std::string(70000, '#'), route::unrouted,
       "config is too large"},
      {"open, headers too long for the hand-off: routed without them", true,
       "base_url = https://gw.example\n" + longHeaders(), route::routed, ""},
      {"closed, headers too long for the hand-off", true,
       "base_url = https://gw.example\nfailure_policy = closed\n" + longHeaders(), route::refused,
       "the configured header lines are longer than an environment variable holds"},
      // Under policy values, as every start of the trampoline takes them.
      {"the policy closes, no file", true, std::nullopt, route::refused, "no config file",
       "closed"},
      {"the policy closes, unreadable", true, std::string(70000, '#'), route::refused,
       "config is too large", "closed"},
      {"the policy closes, headers too long for the hand-off", true,
       "base_url = https://gw.example\n" + longHeaders(), route::refused,
       "the configured header lines are longer than an environment variable holds", "closed"},
      {"the policy opens, the file closes", true, "failure_policy = closed\n", route::refused,
       "no gateway url configured", "open"},
      {"ConfigFile names another file", false, std::nullopt, route::routed, "", "",
       "D:\\IT\\gateway.conf"},
      {"ConfigFile ignored under the closed policy", true, "base_url = https://gw.example\n",
       route::refused, "the ConfigFile policy is ignored", "closed", "gateway.conf"},
  };
  for (const auto& c : cases) {
    fakePlatform sys;
    if (c.profile) sys.env.emplace_back("USERPROFILE", "C:\\Users\\ann");
    if (c.file) sys.fileBytes.insert_or_assign(confPath, *c.file);
    sys.fileBytes.insert_or_assign("D:\\IT\\gateway.conf", "base_url = https://it.example\n");
    if (*c.failurePolicy) {
      sys.policy.setText(policyScope::machine, policyName::failurePolicy, kind::text,
                         c.failurePolicy);
    }
    if (*c.configFile) {
      sys.policy.setText(policyScope::machine, policyName::configFile, kind::text, c.configFile);
    }
    environmentView env(sys, sys.environmentList());
    const configVerdict verdict = judgeConfiguration(sys.files(), env, sys.policy);
    EXPECT_EQ(verdict.outcome, c.outcome) << c.name;
    EXPECT_EQ(verdict.reason, c.reason) << c.name;
    const bool by_policy = *c.configFile && c.configFile[1] == ':';
    EXPECT_EQ(verdict.location, by_policy ? c.configFile : (c.profile ? confPath : "")) << c.name;
    EXPECT_EQ(sys.lines, std::vector<std::string>()) << c.name << ": the verdict says nothing";

    // The trampoline's own decision on the same files says the same reason (its hand-off
    // is a later step, where the last case is refused).
    config cfg;
    const route run = decideRouting(sys, env, cfg).outcome;
    if (run != route::routed) {
      EXPECT_EQ(run, c.outcome) << c.name;
      // The refusal or routing-off line; a policy's own line may follow it.
      const bool said = std::any_of(sys.lines.begin(), sys.lines.end(), [&](const std::string& l) {
        return l.find(c.reason) != std::string::npos;
      });
      EXPECT_TRUE(said) << c.name << ": " << ::testing::PrintToString(sys.lines);
    } else {
      EXPECT_NE(c.outcome, route::unrouted) << c.name;
    }
  }
}

}  // namespace
}  // namespace trampoline
