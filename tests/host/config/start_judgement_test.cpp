#include "config/start_judgement.h"

#include <gtest/gtest.h>

#include "child/environment_view.h"
#include "config/start_cases.h"
#include "fake_platform.h"

namespace trampoline {
namespace {

using testing::fakePlatform;

constexpr const char* confPath = "C:\\Users\\ann\\.murvo\\desktop\\gateway.conf";

// A start as the trampoline's host fake holds it: the profile, the file, the policy value and
// the inherited headers of the row.
void prepare(fakePlatform& sys, const testing::startCase& c) {
  sys.env.emplace_back("USERPROFILE", "C:\\Users\\ann");
  if (!c.inherited.empty()) sys.env.emplace_back("ANTHROPIC_CUSTOM_HEADERS", c.inherited);
  if (c.file) sys.fileBytes.insert_or_assign(confPath, *c.file);
  if (c.closedByPolicy) {
    sys.policy.setText(policyScope::machine, policyName::failurePolicy, registryValue::kind::text,
                       "closed");
  }
}

TEST(JudgeStart, EveryStartAsTheThreeCallersTakeIt) {
  for (const testing::startCase& c : testing::startCases()) {
    fakePlatform sys;
    prepare(sys, c);
    environmentView env(sys, sys.environmentList());
    const startJudgement judged = judgeStart(sys.files(), env, sys.policy);
    EXPECT_EQ(judged.outcome, c.outcome) << c.name;
    EXPECT_EQ(judged.reason, c.reason) << c.name;
    EXPECT_EQ(testing::described(judged), c.lost) << c.name;
    EXPECT_EQ(judged.leavesInheritedAsItIs(), c.inheritedAsItCame) << c.name;
    EXPECT_EQ(judged.choice.location, confPath) << c.name;
    EXPECT_EQ(sys.lines, std::vector<std::string>()) << c.name << ": the judgement says nothing";
    EXPECT_EQ(env.entries(), sys.environmentList()) << c.name << ": and changes nothing";
  }
}

// What the merge holds is what the hand-off sets: the inherited lines first, a configured
// line of a same name in the inherited one's place.
TEST(JudgeStart, MergesTheInheritedLinesBeforeTheConfiguredOnes) {
  const std::string text = "base_url = https://gw\nheader = x-team: new\nheader = X-B: 2\n";
  const startJudgement judged =
      judgeRead(configChoice(), nullptr, text, "X-One: 1\r\nX-Team: old\nAuthorization: x\n");
  EXPECT_EQ(judged.merged.lines, (std::vector<std::string>{"X-One: 1", "x-team: new", "X-B: 2"}));
  EXPECT_EQ(judged.inheritedLines, 2u);
  EXPECT_EQ(judged.inheritedRefused, 1u);
  EXPECT_EQ(judged.joined.units, judged.merged.join().size());
  EXPECT_TRUE(judged.setsHeaders());
}

// A file that could not be read is judged as the empty record under the policy, whatever the
// inherited lines.
TEST(JudgeStart, AnUnreadFileHasNoRecordAndNoMerge) {
  const std::string why = "config is being written";
  const startJudgement judged = judgeRead(configChoice(), &why, "base_url = https://gw\n",
                                          testing::headerLines("X-Inh-", 9, 4000));
  EXPECT_EQ(judged.readError, why);
  EXPECT_EQ(judged.record.baseURL, "");
  EXPECT_EQ(judged.outcome, route::unrouted);
  EXPECT_EQ(judged.reason, why);
  EXPECT_TRUE(judged.merged.lines.empty());
  EXPECT_FALSE(judged.leavesInheritedAsItIs());
}

}  // namespace
}  // namespace trampoline
