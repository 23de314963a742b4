#include <gtest/gtest.h>

#include "e2e/harness.h"

// The report a routed run writes with diagnostics on, right before the child's own output.
namespace e2e {
namespace {

// 108 bytes, the length of a real token; its text must never reach standard error.
std::wstring oauthToken() {
  std::wstring token = L"sk-oauth-test-";
  for (int i = 0; token.size() < 108; ++i)
    token.push_back(L"QWERTZUIOPasdfghjkl0123456789"[i % 29]);
  return token;
}

struct reportCase {
  const char* title;
  std::string config;
  environmentChanges environment;
  std::vector<std::string> report;    // "{conf}" and "{exec}" stand for the two paths
  std::vector<std::wstring> secrets;  // texts that no line may show
  environmentChanges seen;            // by the child
};

std::vector<reportCase> reportCases() {
  const std::string base = "base_url = http://127.0.0.1:8080/gateway\n";
  return {
      {"headers, credentials, a token and two assignments",
       base + "header = X-Team: platform-secret-value\n"
              "env = ENABLE_TOOL_SEARCH=true\n"
              "env = CLAUDE_CODE_AUTO_COMPACT_WINDOW=50000\n",
       {{L"ANTHROPIC_CUSTOM_HEADERS",
         L"X-In-1: first-secret-value\nX-In-2: second\nAuthorization: Bearer inherited-secret"},
        {L"CLAUDE_CODE_OAUTH_TOKEN", oauthToken()},
        {L"_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL", L"1"}},
       {"build=2.0.5",
        "base_url=http://127.0.0.1:8080/gateway header_lines=3 dropped_headers=1 "
        "oauth_present=yes oauth_len=108 conf={conf}",
        "env=[ENABLE_TOOL_SEARCH=true CLAUDE_CODE_AUTO_COMPACT_WINDOW=50000]",
        "cleared inherited _CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL; exec {exec}",
        "id=MURVO-CLAUDE-TRAMPOLINE::do-not-remove::v1"},
       {oauthToken(), oauthToken().substr(40, 30), L"platform-secret-value", L"first-secret-value",
        L"inherited-secret"},
       {{L"CLAUDE_CODE_OAUTH_TOKEN", oauthToken()},
        {L"ENABLE_TOOL_SEARCH", L"true"},
        {L"CLAUDE_CODE_AUTO_COMPACT_WINDOW", L"50000"},
        {L"_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL", std::nullopt},
        {L"ANTHROPIC_BASE_URL", L"http://127.0.0.1:8080/gateway"}}},
      {"nothing but the gateway, no token",
       base,
       {},
       {"build=2.0.5",
        "base_url=http://127.0.0.1:8080/gateway header_lines=0 dropped_headers=0 "
        "oauth_present=no oauth_len=0 conf={conf}",
        "env=[]", "exec {exec}", "id=MURVO-CLAUDE-TRAMPOLINE::do-not-remove::v1"},
       {},
       {{L"CLAUDE_CODE_OAUTH_TOKEN", std::nullopt}, {L"ENABLE_TOOL_SEARCH", std::nullopt}}},
      {"a file marked UTF-8, a password in the URL, lines with the wrong separator",
       "\xEF\xBB\xBF"
       "base_url = https://ann:pa55-secret@gateway.example/v1\n"
       "header = X-Api-Key=sk-ant-api03-wrong-separator\n"
       "header = Authorization\xEF\xBC\x9A Bearer sk-ant-look-alike-colon\n"
       "env = ANTHROPIC_API_KEY:sk-ant-api03-env-secret\n",
       {},
       {"ignoring configured header \"\" (malformed, auth-bearing, or too many)",
        "ignoring configured header \"\" (malformed, auth-bearing, or too many)",
        "ignoring configured env \"\" (not allowlisted, malformed, or too many)", "build=2.0.5",
        "base_url=https://***@gateway.example/v1 header_lines=0 dropped_headers=0 "
        "oauth_present=no oauth_len=0 conf={conf}",
        "env=[]", "exec {exec}", "id=MURVO-CLAUDE-TRAMPOLINE::do-not-remove::v1"},
       {L"pa55-secret", L"sk-ant"},
       {{L"ANTHROPIC_BASE_URL", L"https://ann:pa55-secret@gateway.example/v1"}}},
      {"a password past extra slashes, the right separator after a wrong one",
       "base_url = https:///ann:pa55-secret@gateway.example/v1\n"
       "header = X-Api-Key=sk-ant-api03-secret55abc:def\n"
       "env = ANTHROPIC_API_KEY:c2stYW50LVNFQ1JFVC0xMjM0NQ==\n",
       {},
       {"ignoring configured header \"\" (malformed, auth-bearing, or too many)",
        "ignoring configured env \"\" (not allowlisted, malformed, or too many)", "build=2.0.5",
        "base_url=https:///***@gateway.example/v1 header_lines=0 dropped_headers=0 "
        "oauth_present=no oauth_len=0 conf={conf}",
        "env=[]", "exec {exec}", "id=MURVO-CLAUDE-TRAMPOLINE::do-not-remove::v1"},
       {L"pa55-secret", L"sk-ant", L"c2stYW50"},
       {{L"ANTHROPIC_BASE_URL", L"https:///ann:pa55-secret@gateway.example/v1"}}},
      {"an empty token",
       base,
       {{L"CLAUDE_CODE_OAUTH_TOKEN", L""}},
       {"build=2.0.5",
        "base_url=http://127.0.0.1:8080/gateway header_lines=0 dropped_headers=0 "
        "oauth_present=no oauth_len=0 conf={conf}",
        "env=[]", "exec {exec}", "id=MURVO-CLAUDE-TRAMPOLINE::do-not-remove::v1"},
       {},
       {{L"CLAUDE_CODE_OAUTH_TOKEN", L""}}},
  };
}

std::string expand(std::string text, const versionDirectory& version) {
  for (const auto& [mark, value] :
       {std::pair<std::string, std::string>{"{conf}", utf8(version.configPath())},
        {"{exec}", printedRealPath(version)}}) {
    for (size_t at; (at = text.find(mark)) != std::string::npos;)
      text.replace(at, mark.size(), value);
  }
  return text;
}

TEST(DiagnosticsReport, FiveLinesBeforeTheChildsOutputAndNoSecret) {
  for (const reportCase& c : reportCases()) {
    SCOPED_TRACE(c.title);
    versionDirectory version;
    version.writeConfig(c.config);
    launch how = version.trampoline();
    how.environment[L"CLAUDE_DESKTOP_ENV_DIAGNOSTICS"] = L"1";
    how.environment[L"STAND_IN_STDERR"] = L"the child's own line\n";
    for (const auto& [name, value] : c.environment) how.environment[name] = value;
    const outcome result = version.run(how);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0u);

    std::vector<std::string> expected;
    for (const std::string& line : c.report) expected.push_back(expand(line, version));
    expected.push_back("(not the trampoline's) the child's own line");
    EXPECT_EQ(messagesOf(result), expected);
    for (const std::wstring& secret : c.secrets) {
      EXPECT_EQ(result.errors.find(utf8(secret)), std::string::npos) << utf8(secret);
    }
    ASSERT_TRUE(result.record);
    for (const auto& [name, value] : c.seen) {
      EXPECT_EQ(result.record->env(name), value) << utf8(name);
    }
  }
}

}  // namespace
}  // namespace e2e
