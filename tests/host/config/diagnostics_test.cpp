#include "config/diagnostics.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace trampoline {
namespace {

struct switchCase {
  std::optional<std::string> value;
  bool on;
};

TEST(DiagnosticsOn, OnForEveryValueButEmptyAndZero) {
  const switchCase cases[] = {
      {std::nullopt, false}, {"", false},     {"0", false}, {"00", true},
      {" ", true},           {"false", true}, {"1", true},  {"0 ", true},
  };
  for (const switchCase& c : cases) {
    testing::fakePlatform sys;
    if (c.value) sys.env.emplace_back("CLAUDE_DESKTOP_ENV_DIAGNOSTICS", *c.value);
    environmentView env(sys, sys.environmentList());
    EXPECT_EQ(diagnosticsOn(env), c.on) << (c.value ? "\"" + *c.value + "\"" : "unset");
  }
}

TEST(DiagnosticsOn, ReadsTheVariableAnewEachTime) {
  testing::fakePlatform sys;
  environmentView env(sys, sys.environmentList());
  EXPECT_FALSE(diagnosticsOn(env));
  ASSERT_EQ(env.set("CLAUDE_DESKTOP_ENV_DIAGNOSTICS", "1"), std::nullopt);
  EXPECT_TRUE(diagnosticsOn(env));
}

}  // namespace
}  // namespace trampoline
