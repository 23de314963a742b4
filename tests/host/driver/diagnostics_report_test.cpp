#include "driver/diagnostics_report.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace trampoline {
namespace {

using testing::fakePlatform;

// A run's choice of gateway.conf without policy values.
configChoice locatedAt(std::string location) {
  configChoice choice;
  choice.location = std::move(location);
  return choice;
}

TEST(DiagnosticsReport, WritesItsFiveLinesInOrder) {
  const std::string exec_line = "exec C:\\v\\claude.vendor.exe";
  const std::string cleared_line =
      "cleared inherited _CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL; " + exec_line;
  const struct {
    const char* name;
    std::optional<std::string> token;
    std::string env_lines;
    bool cleared;  // the hand-off removed an inherited first-party flag
    std::string counts_and_token;
    std::string env_line;
    std::string exec;
  } cases[] = {
      {"no token, no env", std::nullopt, "", true, "oauth_present=no oauth_len=0", "env=[]",
       cleared_line},
      {"empty token", "", "", true, "oauth_present=no oauth_len=0", "env=[]", cleared_line},
      {"1-byte token", "t", "", true, "oauth_present=yes oauth_len=1", "env=[]", cleared_line},
      {"108-byte token, two entries", std::string(108, 't'),
       "env=ENABLE_TOOL_SEARCH=auto\nenv=CLAUDE_CODE_AUTO_COMPACT_WINDOW=9\n", true,
       "oauth_present=yes oauth_len=108",
       "env=[ENABLE_TOOL_SEARCH=auto CLAUDE_CODE_AUTO_COMPACT_WINDOW=9]", cleared_line},
      {"no flag was inherited: nothing said cleared", std::nullopt, "", false,
       "oauth_present=no oauth_len=0", "env=[]", exec_line},
  };
  for (const auto& c : cases) {
    fakePlatform sys;
    if (c.token) sys.env.emplace_back("CLAUDE_CODE_OAUTH_TOKEN", *c.token);
    config cfg;
    cfg.parse("base_url=https://gw/v1\n" + c.env_lines, sys);
    headerSet merged;
    merged.addMultiline("X-A: 1\nX-B: 2\nAuthorization: secret");
    environmentView env(sys, sys.environmentList());
    writeDiagnosticsReport(sys, env, cfg, merged, c.cleared, locatedAt("C:\\conf"),
                           "C:\\v\\claude.vendor.exe");
    const std::string p = "murvo-desktop-trampoline: ";
    EXPECT_EQ(sys.lines, (std::vector<std::string>{
                             p + "build=2.0.5\n",
                             p + "base_url=https://gw/v1 header_lines=2 dropped_headers=1 " +
                                 c.counts_and_token + " conf=C:\\conf\n",
                             p + c.env_line + "\n", p + c.exec + "\n",
                             p + "id=MURVO-CLAUDE-TRAMPOLINE::do-not-remove::v1\n"}))
        << c.name;
    for (const std::string& line : sys.lines) {
      EXPECT_EQ(line.find("ttt"), std::string::npos) << "the token leaked: " << line;
      EXPECT_EQ(line.find("secret"), std::string::npos) << "a header value leaked: " << line;
    }
  }
}

TEST(DiagnosticsReport, ShowsTheUserinfoOfTheGatewayURLAsStars) {
  fakePlatform sys;
  config cfg;
  cfg.baseURL = "https://user:pa55word@gw.example/v1";
  environmentView env(sys, sys.environmentList());
  writeDiagnosticsReport(sys, env, cfg, headerSet(), true, locatedAt("C:\\conf"),
                         "C:\\v\\claude.vendor.exe");
  ASSERT_GE(sys.lines.size(), 2u);
  EXPECT_TRUE(sys.lines[1].starts_with(
      "murvo-desktop-trampoline: base_url=https://***@gw.example/v1 header_lines=0"))
      << sys.lines[1];
  for (const std::string& line : sys.lines) EXPECT_EQ(line.find("pa55word"), std::string::npos);
}

TEST(DiagnosticsReport, ShowsTheUserinfoOfAnAllowListedURLValueAsStars) {
  fakePlatform sys;
  config cfg;
  cfg.parse(
      "base_url=https://gw/v1\n"
      "env=_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL=https://user:pa55word@gw.example/v1\n"
      "env=ENABLE_TOOL_SEARCH=auto\n",
      sys);
  environmentView env(sys, sys.environmentList());
  writeDiagnosticsReport(sys, env, cfg, headerSet(), true, locatedAt("C:\\conf"),
                         "C:\\v\\claude.vendor.exe");
  ASSERT_GE(sys.lines.size(), 3u);
  EXPECT_EQ(sys.lines[2],
            "murvo-desktop-trampoline: env=[_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL="
            "https://***@gw.example/v1 ENABLE_TOOL_SEARCH=auto]\n");
}

}  // namespace
}  // namespace trampoline
