#include "driver/routing.h"

#include <gtest/gtest.h>

#include <tuple>

#include "config/config_file.h"
#include "fake_platform.h"

namespace trampoline {
namespace {

using testing::fakePlatform;

constexpr const char* confPath = "C:\\Users\\ann\\.murvo\\desktop\\gateway.conf";
constexpr const char* offPrefix =
    "murvo-desktop-trampoline: Murvo routing is off for this session (";
constexpr const char* offSuffix = "); starting Claude Code unrouted\n";

std::string offLine(const std::string& reason) {
  return offPrefix + reason + offSuffix;
}
std::string refusalLine(const std::string& reason) {
  return "murvo-desktop-trampoline: refusing to start Claude Code: " + reason +
         " (failure_policy=closed)\n";
}

struct routingCase {
  const char* name;
  bool profile;                     // USERPROFILE set
  std::optional<std::string> file;  // gateway.conf text; nothing: there is no such file
  const char* diagnostics;          // CLAUDE_DESKTOP_ENV_DIAGNOSTICS, nullptr: unset
  route outcome;
  std::vector<std::string> lines;
};

TEST(DecideRouting, ReasonsPoliciesAndTheirLines) {
  const std::string conf_line =
      std::string("murvo-desktop-trampoline: config path: ") + confPath + "\n";
  const std::string refusedHeader =
      "murvo-desktop-trampoline: ignoring configured header \"Authorization\" (malformed, "
      "auth-bearing, or too many)\n";
  const std::string refusedEnv =
      "murvo-desktop-trampoline: ignoring configured env \"OTHER\" (not allowlisted, "
      "malformed, or too many)\n";
  const routingCase cases[] = {
      {"valid gateway", true, "base_url = https://gw.example\n", "1", route::routed, {}},
      {"loopback gateway", true, "base_url=http://127.0.0.1:8080/v1", nullptr, route::routed, {}},
      {"no location",
       false,
       std::nullopt,
       nullptr,
       route::unrouted,
       {offLine("could not resolve %USERPROFILE%")}},
      {"no location, diagnostics",
       false,
       std::nullopt,
       "1",
       route::unrouted,
       {offLine("could not resolve %USERPROFILE%"),
        "murvo-desktop-trampoline: config path: (unresolved)\n"}},
      {"read fails", true, std::nullopt, nullptr, route::unrouted, {offLine("no config file")}},
      {"read fails, diagnostics",
       true,
       std::nullopt,
       "yes",
       route::unrouted,
       {offLine("no config file"), conf_line}},
      {"no url",
       true,
       "# nothing\n",
       nullptr,
       route::unrouted,
       {offLine("no gateway url configured")}},
      {"refused url",
       true,
       "base_url=http://example.com",
       nullptr,
       route::unrouted,
       {offLine("gateway url must be https:// or a loopback http:// url")}},
      {"empty url after a valid one",
       true,
       "base_url=https://a\nbase_url=\n",
       nullptr,
       route::unrouted,
       {offLine("no gateway url configured")}},
      {"closed, no url, diagnostics",
       true,
       "failure_policy=closed",
       "1",
       route::refused,
       {refusalLine("no gateway url configured")}},
      {"closed, refused url",
       true,
       "failure_policy=CLOSED\nbase_url=https://",
       nullptr,
       route::refused,
       {refusalLine("gateway url must be https:// or a loopback http:// url")}},
      {"closed policy cleared again",
       true,
       "failure_policy=closed\nfailure_policy=open",
       nullptr,
       route::unrouted,
       {offLine("no gateway url configured")}},
      {"refused lines come first",
       true,
       "header=Authorization: x\nenv=OTHER=1\nfailure_policy=closed",
       nullptr,
       route::refused,
       {refusedHeader, refusedEnv, refusalLine("no gateway url configured")}},
      {"refused lines come first on an unrouted run",
       true,
       "header=Authorization: x\nenv=OTHER=1\nbase_url=ftp://gw",
       "1",
       route::unrouted,
       {refusedHeader, refusedEnv,
        offLine("gateway url must be https:// or a loopback http:// url"), conf_line}},
      {"refused lines are the only lines of a routed run",
       true,
       "header=Authorization: x\nenv=OTHER=1\nbase_url=https://gw",
       nullptr,
       route::routed,
       {refusedHeader, refusedEnv}},
  };
  for (const routingCase& c : cases) {
    fakePlatform sys;
    if (c.profile) sys.env.emplace_back("USERPROFILE", "C:\\Users\\ann");
    if (c.diagnostics) sys.env.emplace_back("CLAUDE_DESKTOP_ENV_DIAGNOSTICS", c.diagnostics);
    if (c.file) sys.fileBytes.insert_or_assign(confPath, *c.file);
    environmentView env(sys, sys.environmentList());
    const routingDecision decision = decideRouting(sys, env);
    EXPECT_EQ(decision.judged.outcome, c.outcome) << c.name;
    EXPECT_EQ(sys.lines, c.lines) << c.name;
    EXPECT_EQ(decision.judged.choice.location, c.profile ? confPath : "") << c.name;
    // Deciding changes no variable, whatever the outcome.
    EXPECT_EQ(env.entries(), sys.environmentList()) << c.name;
  }
}

// Every read of a variable, written to the platform's record of events.
class loggedLookup final : public envLookup {
 public:
  loggedLookup(envLookup& inner, fakePlatform& sys) : inner_(inner), sys_(sys) {}
  std::optional<std::string> get(std::string_view name) override {
    sys_.events.push_back("getEnv " + std::string(name));
    return inner_.get(name);
  }

 private:
  envLookup& inner_;
  fakePlatform& sys_;
};

// The switch is read once, after the file (whose lines come first) and before the decision
// is written or given back, whichever route the run takes.
TEST(DecideRouting, ReadsTheDiagnosticsSwitchOnceAfterTheFileAndBeforeTheDecision) {
  const struct {
    const char* name;
    const char* file;
    route outcome;
  } cases[] = {
      {"routed", "header=Authorization: x\nbase_url=https://gw\n", route::routed},
      {"unrouted", "header=Authorization: x\n", route::unrouted},
      {"refused", "header=Authorization: x\nfailure_policy=closed\n", route::refused},
  };
  for (const auto& c : cases) {
    fakePlatform sys;
    sys.env.emplace_back("USERPROFILE", "C:\\Users\\ann");
    sys.env.emplace_back("CLAUDE_DESKTOP_ENV_DIAGNOSTICS", "1");
    sys.fileBytes.insert_or_assign(confPath, c.file);
    environmentView view(sys, sys.environmentList());
    loggedLookup env(view, sys);
    const routingDecision decision = decideRouting(sys, env);
    EXPECT_EQ(decision.judged.outcome, c.outcome) << c.name;
    EXPECT_TRUE(decision.diagnostics) << c.name;

    const std::string read_switch = "getEnv CLAUDE_DESKTOP_ENV_DIAGNOSTICS";
    size_t reads = 0;
    for (const std::string& event : sys.events) reads += event == read_switch;
    EXPECT_EQ(reads, 1u) << c.name;
    const size_t at = sys.indexOf(read_switch);
    EXPECT_LT(sys.indexOf(std::string("openForReading ") + confPath), at) << c.name;
    // The file's own report of the refused header comes before; the decision's line after.
    ASSERT_FALSE(sys.lines.empty()) << c.name;
    EXPECT_LT(sys.indexOf("line: " + sys.lines.front()), at) << c.name;
    if (sys.lines.size() > 1) EXPECT_GT(sys.indexOf("line: " + sys.lines[1]), at) << c.name;
  }
}

TEST(DecideRouting, AnUnreadableFileIsNeverRefused) {
  // The policy lives in the file: when the file cannot be read it cannot close anything.
  fakePlatform sys;
  sys.env.emplace_back("USERPROFILE", "C:\\Users\\ann");
  sys.fileBytes.insert_or_assign(confPath,
                                 "failure_policy=closed\n" + std::string(maxConfigBytes, '#'));
  environmentView env(sys, sys.environmentList());
  EXPECT_EQ(decideRouting(sys, env).judged.outcome, route::unrouted);
  EXPECT_EQ(sys.lines, std::vector<std::string>{offLine("config is too large")});
}

TEST(DecideRouting, WithoutALocationNothingIsRead) {
  fakePlatform sys;
  environmentView env(sys, sys.environmentList());
  decideRouting(sys, env);
  for (const std::string& event : sys.events) EXPECT_NE(event.rfind("entryStatus", 0), 0u);
}

TEST(OrUnresolved, NamesTheMissingPath) {
  EXPECT_EQ(orUnresolved(""), "(unresolved)");
  EXPECT_EQ(orUnresolved("C:\\x"), "C:\\x");
}

}  // namespace
}  // namespace trampoline

namespace trampoline {
namespace {

// A run under policy values: what it writes, in order, and how it ends.
TEST(DecideRouting, PolicyValuesAndTheirLines) {
  using kind = registryValue::kind;
  const std::string p = "murvo-desktop-trampoline: ";
  const std::string support = p + "Blocked? Call IT on x1234\n";
  const std::string refused_by_policy = p + "refusing to start Claude Code: ";
  const std::string organisation_requires =
      p +
      "your organisation's policy requires Claude Code to go through its gateway; the "
      "config file looked for is ";
  const std::string organisation_names =
      p +
      "your organisation's policy names the config file of its gateway; the file looked "
      "for is ";
  const std::string machineConf = "C:\\ProgramData\\Murvo\\gateway.conf";
  const struct {
    const char* name;
    std::vector<std::tuple<policyScope, policyName, kind, std::string>> policy;
    std::optional<std::string> file;
    const char* diagnostics;
    route outcome;
    std::vector<std::string> lines;
  } cases[] = {
      {"closed, no file",
       {{policyScope::machine, policyName::failurePolicy, kind::text, "closed"},
        {policyScope::machine, policyName::supportText, kind::text, "Blocked? Call IT on\a x1234"}},
       std::nullopt,
       "1",
       route::refused,
       {refused_by_policy + "no config file (FailurePolicy=closed)\n", support}},
      {"closed, no file, no support line: the organisation's line names the file",
       {{policyScope::machine, policyName::failurePolicy, kind::text, "closed"}},
       std::nullopt,
       "1",
       route::refused,
       {refused_by_policy + "no config file (FailurePolicy=closed)\n",
        organisation_requires + confPath + "\n"}},
      {"closed over a routed file's own open: nothing to say",
       {{policyScope::machine, policyName::failurePolicy, kind::text, "closed"}},
       "failure_policy=open\nbase_url=https://gw\n",
       nullptr,
       route::routed,
       {}},
      {"the ConfigFile policy's file missing, open: the organisation's line, then diagnostics",
       {{policyScope::machine, policyName::configFile, kind::text, machineConf}},
       std::nullopt,
       "1",
       route::unrouted,
       {offLine("no config file"), organisation_names + machineConf + "\n",
        p + "config path: " + machineConf + "\n", p + "policy: ConfigFile from HKLM\n"}},
      {"the ConfigFile policy's file closes by itself",
       {{policyScope::machine, policyName::configFile, kind::text, machineConf}},
       "failure_policy=closed\n",
       nullptr,
       route::refused,
       {refusalLine("no gateway url configured"), organisation_names + machineConf + "\n"}},
      {"the ConfigFile policy's file missing, closed: the line names that file",
       {{policyScope::machine, policyName::configFile, kind::text, machineConf},
        {policyScope::user, policyName::failurePolicy, kind::text, "closed"}},
       std::nullopt,
       nullptr,
       route::refused,
       {refused_by_policy + "no config file (FailurePolicy=closed)\n",
        organisation_requires + machineConf + "\n"}},
      {"the ConfigFile policy's file missing, support line instead",
       {{policyScope::machine, policyName::configFile, kind::text, machineConf},
        {policyScope::machine, policyName::supportText, kind::text, "Blocked? Call IT on x1234"}},
       std::nullopt,
       nullptr,
       route::unrouted,
       {offLine("no config file"), support}},
      {"the file's closed, no support line: the user's own file, no organisation's line",
       {},
       "failure_policy=closed\n",
       nullptr,
       route::refused,
       {refusalLine("no gateway url configured")}},
      {"the file's closed, support from HKCU",
       {{policyScope::user, policyName::supportText, kind::text, "Blocked? Call IT on x1234\n"}},
       "failure_policy=closed\n",
       nullptr,
       route::refused,
       {refusalLine("no gateway url configured"), support}},
      {"unrouted, diagnostics: the values in effect, then support",
       {{policyScope::user, policyName::failurePolicy, kind::text, "open"},
        {policyScope::machine, policyName::supportText, kind::text, "Blocked? Call IT on x1234"}},
       std::nullopt,
       "1",
       route::unrouted,
       {offLine("no config file"), p + "config path: " + confPath + "\n",
        p + "policy: FailurePolicy from HKCU\n", p + "policy: SupportText from HKLM\n", support}},
      {"routed: no support line",
       {{policyScope::machine, policyName::supportText, kind::text, "Blocked? Call IT on x1234"}},
       "base_url=https://gw\n",
       "1",
       route::routed,
       {}},
      {"an ignored ConfigFile under an open policy falls back, and says so",
       {{policyScope::machine, policyName::configFile, kind::text, "gateway.conf"}},
       "base_url=https://gw\n",
       nullptr,
       route::routed,
       {p + "policy: ConfigFile from HKLM ignored: not an absolute path\n"}},
      {"an ignored ConfigFile under a closed policy refuses",
       {{policyScope::machine, policyName::configFile, kind::expandableText, "%NOPE%\\g.conf"},
        {policyScope::machine, policyName::failurePolicy, kind::text, "closed"}},
       "base_url=https://gw\n",
       nullptr,
       route::refused,
       {p + "policy: ConfigFile from HKLM ignored: not an absolute path\n",
        refused_by_policy + "the ConfigFile policy is ignored (FailurePolicy=closed)\n",
        p + "your organisation's policy requires Claude Code to go through its gateway, and its "
            "ConfigFile value names no file to read\n"}},
      {"the values ignored, then the lines the rules refuse, then the route",
       {{policyScope::machine, policyName::failurePolicy, kind::text, "shut"}},
       "header=Authorization: x\nenv=OTHER=1\n",
       nullptr,
       route::unrouted,
       {p + "policy: FailurePolicy from HKLM ignored: neither closed nor open\n",
        p + "ignoring configured header \"Authorization\" (malformed, auth-bearing, or too many)\n",
        p + "ignoring configured env \"OTHER\" (not allowlisted, malformed, or too many)\n",
        offLine("no gateway url configured")}},
      {"every value ignored",
       {{policyScope::user, policyName::configFile, kind::text, ""},
        {policyScope::machine, policyName::failurePolicy, kind::text, "shut"},
        {policyScope::machine, policyName::supportText, kind::other, ""}},
       std::nullopt,
       nullptr,
       route::unrouted,
       {p + "policy: ConfigFile from HKCU ignored: it is empty\n",
        p + "policy: FailurePolicy from HKLM ignored: neither closed nor open\n",
        p + "policy: SupportText from HKLM ignored: not readable as text\n",
        offLine("no config file")}},
  };
  for (const auto& c : cases) {
    fakePlatform sys;
    sys.env.emplace_back("USERPROFILE", "C:\\Users\\ann");
    if (c.diagnostics) sys.env.emplace_back("CLAUDE_DESKTOP_ENV_DIAGNOSTICS", c.diagnostics);
    // The same file wherever the run looks: at the profile's place and at the policy's.
    for (const std::string& at : {std::string(confPath), machineConf}) {
      if (c.file) sys.fileBytes.insert_or_assign(at, *c.file);
    }
    for (const auto& [scope, name, type, text] : c.policy)
      sys.policy.setText(scope, name, type, text);
    environmentView env(sys, sys.environmentList());
    EXPECT_EQ(decideRouting(sys, env).judged.outcome, c.outcome) << c.name;
    EXPECT_EQ(sys.lines, c.lines) << c.name;
  }
}

}  // namespace
}  // namespace trampoline
