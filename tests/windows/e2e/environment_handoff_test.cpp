#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "support/unix.h"

// What a routed run hands the child: the gateway, the merged headers, the first-party flag
// and the allow-listed variables, as the stand-in recorded them.
namespace e2e {
namespace {

const std::string gateway = "https://gateway.example/v1";

std::string configWith(const std::vector<std::string>& headers, const std::string& more = "") {
  std::string text = "base_url = " + gateway + "\n";
  for (const std::string& header : headers) text += "header = " + header + "\n";
  return text + more;
}

outcome routedRun(versionDirectory& version, const std::string& config,
                  const environmentChanges& changes) {
  version.writeConfig(config);
  launch how = version.trampoline();
  how.environment[L"CLAUDE_DESKTOP_ENV_DIAGNOSTICS"] = L"1";
  for (const auto& [name, value] : changes) how.environment[name] = value;
  return version.run(how);
}

std::wstring joined(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const std::wstring& line : lines) text += (text.empty() ? L"" : L"\n") + line;
  return text;
}

struct mergeCase {
  const char* title;
  std::optional<std::wstring> inherited;
  std::vector<std::string> configured;
  std::optional<std::wstring> seen;  // by the child
  int lines;
  int dropped;
};

std::vector<mergeCase> mergeCases() {
  // Only what crosses the UTF-16 border of a real process; the merge rules themselves are
  // the host's hand-off tests.
  return {
      {"Latin-1 letters in values",
       L"X-City: Zoë",
       {"X-Other: ü"},
       L"X-City: Zoë\nX-Other: ü",
       2,
       0},
      {"lines the child's HTTP client cannot send are dropped",
       L"X-Città: 1\nX-Face: 😀\nX Team: 1\nX-Ok: 1",
       {"X-Other: ü"},
       L"X-Ok: 1\nX-Other: ü",
       2,
       3},
  };
}

TEST(EnvironmentHandoff, MergesInheritedAndConfiguredHeaders) {
  for (const mergeCase& c : mergeCases()) {
    SCOPED_TRACE(c.title);
    versionDirectory version;
    const outcome result =
        routedRun(version, configWith(c.configured), {{L"ANTHROPIC_CUSTOM_HEADERS", c.inherited}});
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0u);
    ASSERT_TRUE(result.record);
    EXPECT_EQ(result.record->env(L"ANTHROPIC_CUSTOM_HEADERS"), c.seen);
    const std::vector<std::string> messages = messagesOf(result);
    ASSERT_EQ(messages.size(), 5u) << result.errors;
    const std::string counts = " header_lines=" + std::to_string(c.lines) +
                               " dropped_headers=" + std::to_string(c.dropped) + " ";
    EXPECT_NE(messages[1].find(counts), std::string::npos) << messages[1];
  }
}

// An inherited first-party flag never reaches the child of a routed run, even empty; one
// from the configuration does. The gateway replaces an inherited base URL.
TEST(EnvironmentHandoff, TheFirstPartyFlagAndTheBaseURL) {
  const struct {
    std::optional<std::wstring> inherited;
    const char* configured;  // the value of an "env" line; none: no line
    std::optional<std::wstring> seen;
  } cases[] = {
      {std::nullopt, nullptr, std::nullopt},
      {L"", nullptr, std::nullopt},
      {L"1", nullptr, std::nullopt},
      {std::nullopt, "configured", L"configured"},
      {L"inherited", "configured", L"configured"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inherited ? utf8(*c.inherited).insert(0, "inherited [").append("]")
                             : "not inherited");
    SCOPED_TRACE(c.configured ? c.configured : "not configured");
    versionDirectory version;
    const std::string line =
        c.configured
            ? std::string("env = _CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL=") + c.configured + "\n"
            : "";
    const outcome result = routedRun(version, configWith({}, line),
                                     {{L"_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL", c.inherited},
                                      {L"ANTHROPIC_BASE_URL", L"https://inherited.example"}});
    ASSERT_TRUE(result.record) << result.errors;
    EXPECT_EQ(result.record->env(L"_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL"), c.seen);
    EXPECT_EQ(result.record->env(L"ANTHROPIC_BASE_URL"), testsupport::widen(gateway));
  }
}

// Windows holds at most 32,767 UTF-16 characters in a variable, terminating NUL included,
// and Wine cuts a longer value silently: the merged headers either reach the child whole
// or not at all, and a closed policy refuses the run.
struct lengthCase {
  const char* title;
  std::vector<std::wstring> inherited;
  std::vector<std::wstring> configured;
  bool closed;
  bool fits;
};

std::wstring header(int number, size_t length, wchar_t filler = L'x') {
  std::wstring line = L"X-H" + std::to_wstring(100 + number) + L": ";
  return line + std::wstring(length - line.size(), filler);
}
std::vector<std::wstring> headers(int first, int count, size_t length, wchar_t filler = L'x') {
  std::vector<std::wstring> lines;
  for (int i = first; i < first + count; ++i) lines.push_back(header(i, length, filler));
  return lines;
}
std::vector<std::wstring> operator+(std::vector<std::wstring> a,
                                    const std::vector<std::wstring>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Compares values too long to print whole: a difference shows as lengths and a position.
::testing::AssertionResult sameValue(const std::optional<std::wstring>& seen,
                                     const std::optional<std::wstring>& expected) {
  if (seen == expected) return ::testing::AssertionSuccess();
  if (!seen || !expected) {
    return ::testing::AssertionFailure()
           << (seen ? "set" : "unset") << ", expected " << (expected ? "set" : "unset");
  }
  size_t at = 0;
  while (at < seen->size() && at < expected->size() && (*seen)[at] == (*expected)[at]) ++at;
  return ::testing::AssertionFailure() << seen->size() << " characters, expected "
                                       << expected->size() << "; they differ from " << at;
}

std::vector<lengthCase> lengthCases() {
  return {
      {"32 inherited lines of 4,095 bytes", headers(0, 32, 4095), {}, false, false},
      {"32 inherited lines of 4,095 bytes, closed policy", headers(0, 32, 4095), {}, true, false},
      {"15 configured lines of 4,095 bytes", {}, headers(0, 15, 4095), false, false},
      // 7 lines of 4,095 and one of 4,094 with their 7 line feeds: 32,766 characters.
      {"the longest value Windows holds", headers(0, 7, 4095), {header(7, 4094)}, false, true},
      {"one character more", headers(0, 7, 4095), {header(7, 4095)}, true, false},
      // Two bytes each in UTF-8, one character in UTF-16: 61,304 bytes, 30,719 characters.
      {"counted in UTF-16, not in bytes", {}, headers(0, 15, 2047, L'é'), true, true},
  };
}

TEST(EnvironmentHandoff, MergedHeadersTooLongForWindowsNeverReachTheChildCutShort) {
  for (const lengthCase& c : lengthCases()) {
    SCOPED_TRACE(c.title);
    versionDirectory version;
    std::vector<std::string> configured;
    for (const std::wstring& line : c.configured) configured.push_back(utf8(line));
    const std::string config =
        configWith(configured, std::string("env = ENABLE_TOOL_SEARCH=true\n") +
                                   (c.closed ? "failure_policy = closed\n" : ""));
    ASSERT_LE(config.size(), 65536u);
    const std::optional<std::wstring> inherited =
        c.inherited.empty() ? std::nullopt : std::optional<std::wstring>(joined(c.inherited));
    const outcome result = routedRun(version, config, {{L"ANTHROPIC_CUSTOM_HEADERS", inherited}});
    ASSERT_TRUE(result.ended);
    const std::vector<std::string> messages = messagesOf(result);
    if (c.fits) {
      EXPECT_EQ(result.exitCode, 0u);
      ASSERT_TRUE(result.record);
      const std::wstring merged = joined(c.inherited + c.configured);
      ASSERT_LE(merged.size(), 32766u);
      EXPECT_TRUE(sameValue(result.record->env(L"ANTHROPIC_CUSTOM_HEADERS"), merged));
      EXPECT_EQ(messages.size(), 5u) << result.errors;
      continue;
    }
    ASSERT_GT(joined(c.inherited + c.configured).size(), 32766u);
    ASSERT_FALSE(messages.empty());
    const std::string failed = "could not set ANTHROPIC_CUSTOM_HEADERS: ";
    EXPECT_EQ(messages[0].rfind(failed, 0), 0u) << messages[0];
    EXPECT_GT(messages[0].size(), failed.size()) << "the reason is missing";
    if (c.closed) {
      EXPECT_EQ(messages.size(), 1u) << result.errors;
      EXPECT_EQ(result.exitCode, 78u);
      EXPECT_FALSE(result.record) << "the child was started";
      continue;
    }
    // The open policy goes on: everything else is in place, the report follows.
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(messages.size(), 6u) << result.errors;
    ASSERT_TRUE(result.record);
    EXPECT_TRUE(sameValue(result.record->env(L"ANTHROPIC_CUSTOM_HEADERS"), inherited));
    EXPECT_EQ(result.record->env(L"ANTHROPIC_BASE_URL"), testsupport::widen(gateway));
    EXPECT_EQ(result.record->env(L"ENABLE_TOOL_SEARCH"), L"true");
  }
}

}  // namespace
}  // namespace e2e
