#include "driver/environment_handoff.h"

#include <gtest/gtest.h>

#include "config/variables.h"
#include "fake_platform.h"

namespace trampoline {
namespace {

using testing::fakePlatform;
using values = std::vector<std::string>;

// A parent's environment, the view of it, the start judged with its gateway.conf text and
// the hand-off over both.
struct handOff {
  fakePlatform sys;
  std::optional<environmentView> env;
  startJudgement judged;
  bool clearedFirstParty = false;

  bool run(std::string_view text) {
    env.emplace(sys, sys.environmentList());
    judged = judgeRead(configChoice(), nullptr, text,
                       env->get(customHeadersVariable).value_or(std::string()));
    return handOffEnvironment(sys, *env, judged, clearedFirstParty);
  }
  values of(std::string_view name) const { return testing::valuesNamed(env->entries(), name); }
};

struct mergeCase {
  const char* name;
  std::optional<std::string> inherited;  // ANTHROPIC_CUSTOM_HEADERS as inherited
  std::string configured;                // "header=" lines of the file
  values written;                        // the variable afterwards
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
      {"nothing anywhere", std::nullopt, "", {}, 0, 0},
      {"only refused inherited lines",
       "Authorization: Bearer x\nX-Api-Key: k",
       "",
       {"Authorization: Bearer x\nX-Api-Key: k"},
       0,
       2},
      {"one refused, one admitted", "Authorization: Bearer x\nX-Team: a", "", {"X-Team: a"}, 1, 1},
      {"configured replaces inherited in place",
       "X-One: 1\nx-team: old\nX-Two: 2",
       "header = X-TEAM: new\n",
       {"X-One: 1\nX-TEAM: new\nX-Two: 2"},
       3,
       0},
      {"inherited CR LF, blanks and blank pieces",
       "\r\n  X-A: 1 \t\r\n\r\n\tX-B: 2\r\n",
       "",
       {"X-A: 1\nX-B: 2"},
       2,
       0},
      {"full set: new name refused, known name replaced",
       thirty_two,
       "header=X-New: 1\nheader=h5: replaced\n",
       {thirty_two_replaced},
       32,
       1},
      {"configured only", std::nullopt, "header=X-A: 1\nheader=X-B: 2", {"X-A: 1\nX-B: 2"}, 2, 0},
      {"an inherited line the child cannot send is dropped",
       "X Bad: 1\nX-Ok: \xE6\x97\xA5\nX-Fine: Gr\xC3\xBC\xC3\x9F"
       "e",
       "header=X-A: 1",
       {"X-Fine: Gr\xC3\xBC\xC3\x9F"
        "e\nX-A: 1"},
       2,
       2},
  };
  for (const mergeCase& c : cases) {
    handOff h;
    if (c.inherited) h.sys.env.emplace_back("ANTHROPIC_CUSTOM_HEADERS", *c.inherited);
    EXPECT_TRUE(h.run("base_url=https://gw\n" + c.configured)) << c.name;
    EXPECT_EQ(h.of("ANTHROPIC_CUSTOM_HEADERS"), c.written) << c.name;
    EXPECT_EQ(h.judged.merged.lines.size(), c.lines) << c.name;
    EXPECT_EQ(h.judged.merged.dropped, c.dropped) << c.name;
    if (c.lines != 0) {
      const std::string written = h.of("ANTHROPIC_CUSTOM_HEADERS").at(0);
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
    values flag_after;
    bool cleared;  // what the diagnostics report is told
  } cases[] = {
      {"flag inherited", "1", "", {}, true},
      {"flag inherited empty", "", "", {}, true},
      {"flag not inherited", std::nullopt, "", {}, false},
      {"configured flag wins",
       "inherited",
       "env=_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL=1\n",
       {"1"},
       true},
      {"configured flag, none inherited",
       std::nullopt,
       "env=_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL=1\n",
       {"1"},
       false},
  };
  for (const auto& c : cases) {
    handOff h;
    h.sys.env.emplace_back("ANTHROPIC_BASE_URL", "https://inherited");
    if (c.inherited_flag) {
      h.sys.env.emplace_back("_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL", *c.inherited_flag);
    }
    EXPECT_TRUE(h.run("base_url=https://gw/v1\nenv=ENABLE_TOOL_SEARCH=auto\n" + c.file)) << c.name;
    EXPECT_EQ(h.of("ANTHROPIC_BASE_URL"), values{"https://gw/v1"}) << c.name;
    EXPECT_EQ(h.of("ENABLE_TOOL_SEARCH"), values{"auto"}) << c.name;
    EXPECT_EQ(h.of("_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL"), c.flag_after) << c.name;
    EXPECT_EQ(h.clearedFirstParty, c.cleared) << c.name;
    EXPECT_TRUE(h.sys.lines.empty()) << c.name;
  }
}

TEST(HandOffEnvironment, CaseVariantsOfEveryNameItReadsOrChangesLeaveOneEntryOrNone) {
  handOff h;
  h.sys.env = {
      {"ANTHROPIC_BASE_URL", "https://a"},
      {"anthropic_base_url", "https://b"},
      {"_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL", "1"},
      {"_claude_code_assume_first_party_base_url", "2"},
      {"ANTHROPIC_CUSTOM_HEADERS", "X-First: 1"},
      {"Anthropic_Custom_Headers", "Authorization: Bearer sk-live\nX-Kept: 2"},
      {"enable_tool_search", "inherited"},
      {"ENABLE_TOOL_SEARCH", "inherited too"},
  };
  EXPECT_TRUE(
      h.run("base_url=https://gw\nheader=X-Conf: 3\n"
            "env=ENABLE_TOOL_SEARCH=auto\n"));
  EXPECT_EQ(h.of("ANTHROPIC_BASE_URL"), values{"https://gw"});
  EXPECT_EQ(h.of("_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL"), values{});
  // The later entry is the one the child would have seen, so it is the one merged.
  EXPECT_EQ(h.of("ANTHROPIC_CUSTOM_HEADERS"), values{"X-Kept: 2\nX-Conf: 3"});
  EXPECT_EQ(h.judged.merged.dropped, 1);
  EXPECT_EQ(h.of("ENABLE_TOOL_SEARCH"), values{"auto"});
}

TEST(HandOffEnvironment, AFailedChangeUnderAClosedPolicyStopsAtOnce) {
  // Nine lines of 4,000 bytes make a value longer than Windows holds in a variable.
  std::string headers;
  for (int i = 0; i < 9; ++i)
    headers += "header=H" + std::to_string(i) + ": " + std::string(3990, 'v') + "\n";
  handOff h;
  h.sys.env.emplace_back("ANTHROPIC_CUSTOM_HEADERS", "X-Old: 1");
  EXPECT_FALSE(h.run("failure_policy=closed\nbase_url=https://gw\n" + headers +
                     "env=ENABLE_TOOL_SEARCH=1\n"));
  ASSERT_EQ(h.sys.lines.size(), 1u);
  EXPECT_TRUE(h.sys.lines[0].starts_with(
      "murvo-desktop-trampoline: could not set ANTHROPIC_CUSTOM_HEADERS: the value is "))
      << h.sys.lines[0];
  EXPECT_EQ(h.of("ANTHROPIC_CUSTOM_HEADERS"), values{"X-Old: 1"});
  EXPECT_EQ(h.of("ENABLE_TOOL_SEARCH"), values{});  // the change after it was not made
}

TEST(HandOffEnvironment, UnderTheOpenPolicyAFailureIsReportedAndTheRunGoesOn) {
  std::string headers;
  for (int i = 0; i < 9; ++i)
    headers += "header=H" + std::to_string(i) + ": " + std::string(3990, 'v') + "\n";
  handOff h;
  EXPECT_TRUE(h.run("base_url=https://gw\n" + headers + "env=ENABLE_TOOL_SEARCH=1\n"));
  ASSERT_EQ(h.sys.lines.size(), 1u);
  EXPECT_NE(h.sys.lines[0].find("could not set ANTHROPIC_CUSTOM_HEADERS: the value is 35954 UTF-16 "
                                "characters long; Windows holds at most 32766"),
            std::string::npos)
      << h.sys.lines[0];
  EXPECT_EQ(h.of("ANTHROPIC_CUSTOM_HEADERS"), values{});
  EXPECT_EQ(h.of("ENABLE_TOOL_SEARCH"), values{"1"});
}

}  // namespace
}  // namespace trampoline
