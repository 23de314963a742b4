#include "driver/environment_handoff.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace trampoline {
namespace {

using testing::fakePlatform;

config routedConfig(std::string_view text) {
  testing::fakePlatform sink;
  config cfg;
  cfg.parse(text, sink);
  return cfg;
}

std::optional<std::string> valueOf(fakePlatform& sys, std::string_view name) {
  for (const auto& [key, value] : sys.env) {
    if (key == name) return value;
  }
  return std::nullopt;
}

struct mergeCase {
  const char* name;
  std::optional<std::string> inherited;  // ANTHROPIC_CUSTOM_HEADERS as inherited
  std::string configured;                // "header=" lines of the file
  std::optional<std::string> written;    // the variable afterwards
  size_t lines;
  int64_t dropped;
};

TEST(HandOffEnvironment, MergesInheritedAndConfiguredHeaders) {
  std::string thirty_two;
  for (int i = 0; i < 32; ++i) thirty_two += "H" + std::to_string(i) + ": v\n";
  std::string thirty_two_replaced;
  for (int i = 0; i < 32; ++i) {
    if (!thirty_two_replaced.empty()) thirty_two_replaced += "\n";
    thirty_two_replaced += i == 5 ? std::string("h5: replaced") : "H" + std::to_string(i) + ": v";
  }
  const mergeCase cases[] = {
      {"nothing anywhere", std::nullopt, "", std::nullopt, 0, 0},
      {"only refused inherited lines", "Authorization: Bearer x\nX-Api-Key: k", "",
       "Authorization: Bearer x\nX-Api-Key: k", 0, 2},
      {"one refused, one admitted", "Authorization: Bearer x\nX-Team: a", "", "X-Team: a", 1, 1},
      {"configured replaces inherited in place", "X-One: 1\nx-team: old\nX-Two: 2",
       "header = X-TEAM: new\n", "X-One: 1\nX-TEAM: new\nX-Two: 2", 3, 0},
      {"inherited CR LF, blanks and blank pieces", "\r\n  X-A: 1 \t\r\n\r\n\tX-B: 2\r\n", "",
       "X-A: 1\nX-B: 2", 2, 0},
      {"full set: new name refused, known name replaced", thirty_two,
       "header=X-New: 1\nheader=h5: replaced\n", thirty_two_replaced, 32, 1},
      {"configured only", std::nullopt, "header=X-A: 1\nheader=X-B: 2", "X-A: 1\nX-B: 2", 2, 0},
  };
  for (const mergeCase& c : cases) {
    fakePlatform sys;
    if (c.inherited) sys.env.emplace_back("ANTHROPIC_CUSTOM_HEADERS", *c.inherited);
    const config cfg = routedConfig("base_url=https://gw\n" + c.configured);
    headerSet merged;
    EXPECT_TRUE(handOffEnvironment(sys, cfg, merged)) << c.name;
    EXPECT_EQ(valueOf(sys, "ANTHROPIC_CUSTOM_HEADERS"), c.written) << c.name;
    EXPECT_EQ(merged.lines.size(), c.lines) << c.name;
    EXPECT_EQ(merged.dropped, c.dropped) << c.name;
    if (c.lines != 0) {
      const std::string written = *valueOf(sys, "ANTHROPIC_CUSTOM_HEADERS");
      EXPECT_EQ(written.find('\r'), std::string::npos) << c.name;
      EXPECT_NE(written.back(), '\n') << c.name;
    }
  }
}

TEST(HandOffEnvironment, SetsTheGatewayAndClearsOnlyAnInheritedFirstPartyFlag) {
  const struct {
    const char* name;
    std::optional<std::string> inherited_flag;
    std::string file;
    std::optional<std::string> flag_after;
  } cases[] = {
      {"flag inherited", "1", "", std::nullopt},
      {"flag inherited empty", "", "", std::nullopt},
      {"flag not inherited", std::nullopt, "", std::nullopt},
      {"configured flag wins", "inherited", "env=_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL=1\n",
       "1"},
  };
  for (const auto& c : cases) {
    fakePlatform sys;
    sys.env.emplace_back("ANTHROPIC_BASE_URL", "https://inherited");
    if (c.inherited_flag) {
      sys.env.emplace_back("_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL", *c.inherited_flag);
    }
    const config cfg =
        routedConfig("base_url=https://gw/v1\nenv=ENABLE_TOOL_SEARCH=auto\n" + c.file);
    headerSet merged;
    EXPECT_TRUE(handOffEnvironment(sys, cfg, merged)) << c.name;
    EXPECT_EQ(valueOf(sys, "ANTHROPIC_BASE_URL"), "https://gw/v1") << c.name;
    EXPECT_EQ(valueOf(sys, "ENABLE_TOOL_SEARCH"), "auto") << c.name;
    EXPECT_EQ(valueOf(sys, "_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL"), c.flag_after) << c.name;
    EXPECT_EQ(sys.saw("unsetEnv _CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL"),
              c.inherited_flag.has_value())
        << c.name;
    EXPECT_TRUE(sys.lines.empty()) << c.name;
  }
}

TEST(HandOffEnvironment, AFailedChangeUnderAClosedPolicyStopsAtOnce) {
  const struct {
    const char* name;
    bool set_fails;
    bool unset_fails;
    std::string line;
    const char* not_done;  // the next change, which must not have been made
  } cases[] = {
      {"setting the gateway", true, false,
       "murvo-desktop-trampoline: could not set ANTHROPIC_BASE_URL: denied\n",
       "unsetEnv _CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL"},
      {"clearing the first-party flag", false, true,
       "murvo-desktop-trampoline: could not clear _CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL: "
       "denied\n",
       "setEnv ANTHROPIC_CUSTOM_HEADERS"},
  };
  for (const auto& c : cases) {
    fakePlatform sys;
    sys.env.emplace_back("_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL", "1");
    if (c.set_fails) sys.setEnvFailure = error{"denied"};
    if (c.unset_fails) sys.unsetEnvFailure = error{"denied"};
    const config cfg = routedConfig("failure_policy=closed\nbase_url=https://gw\nheader=X-A: 1\n");
    headerSet merged;
    EXPECT_FALSE(handOffEnvironment(sys, cfg, merged)) << c.name;
    EXPECT_EQ(sys.lines, std::vector<std::string>{c.line}) << c.name;
    EXPECT_FALSE(sys.saw(c.not_done)) << c.name;
  }
}

TEST(HandOffEnvironment, UnderTheOpenPolicyEveryFailureIsReportedAndTheRunGoesOn) {
  fakePlatform sys;
  sys.env.emplace_back("_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL", "1");
  sys.setEnvFailure = error{"nope"};
  sys.unsetEnvFailure = error{"nope"};
  const config cfg = routedConfig(
      "base_url=https://gw\nheader=X-A: 1\nenv=ENABLE_TOOL_SEARCH=1\n"
      "env=CLAUDE_CODE_DISABLE_1M_CONTEXT=1\n");
  headerSet merged;
  EXPECT_TRUE(handOffEnvironment(sys, cfg, merged));
  const std::string p = "murvo-desktop-trampoline: ";
  EXPECT_EQ(sys.lines, (std::vector<std::string>{
                           p + "could not set ANTHROPIC_BASE_URL: nope\n",
                           p + "could not clear _CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL: nope\n",
                           p + "could not set ANTHROPIC_CUSTOM_HEADERS: nope\n",
                           p + "could not set ENABLE_TOOL_SEARCH: nope\n",
                           p + "could not set CLAUDE_CODE_DISABLE_1M_CONTEXT: nope\n"}));
}

}  // namespace
}  // namespace trampoline
