#include <gtest/gtest.h>

#include "e2e/harness.h"

// A parent may pass several entries of one name that differ only in letter case. The run
// must read, and change, what the child receives: the last entry of each name.
namespace e2e {
namespace {

using values = std::vector<std::wstring>;

// Builds the directories one level at a time, parent first, because CreateDirectoryW does not
// create missing parents. The returned path serves as a USERPROFILE value. A failed step is
// recorded by EXPECT_TRUE but does not stop the test.
std::wstring makeProfile(const versionDirectory& version, const std::wstring& name,
                         const std::string& config) {
  const std::wstring home = version / name;
  for (const std::wstring& folder : {home, home + L"\\.murvo", home + L"\\.murvo\\desktop"}) {
    EXPECT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  }
  EXPECT_TRUE(testsupport::writeFile(home + L"\\.murvo\\desktop\\gateway.conf", config));
  return home;
}

struct variantCase {
  const char* title;
  bool routed;  // the later profile holds the routing file, the earlier one the other
  bool closed;
};

TEST(CaseVariants, EveryReadAndChangeGoesByTheEntryTheChildReceives) {
  const variantCase cases[] = {
      {"routed, open policy", true, false},
      {"routed, closed policy", true, true},
      {"unrouted, open policy", false, false},
      {"unrouted, closed policy", false, true},
  };
  for (const variantCase& c : cases) {
    SCOPED_TRACE(c.title);
    versionDirectory version;
    // The policy line goes into both configurations, so the two profiles of a case differ in
    // routing alone and the policy is the same whichever is read.
    const std::string policy = c.closed ? "failure_policy = closed\n" : "";
    const std::string routing =
        "base_url = https://gateway.example/v1\nheader = X-Conf: 3\n"
        "env = ENABLE_TOOL_SEARCH=auto\n" +
        policy;
    // Without a base_url this file gives no gateway: an open policy then starts the child
    // unrouted, a closed one refuses the run.
    const std::string notRouting = "header = X-Conf: 3\n" + policy;
    const std::wstring first = makeProfile(version, L"first", c.routed ? notRouting : routing);
    const std::wstring last = makeProfile(version, L"last", c.routed ? routing : notRouting);
    version.writeConfig(routing);  // what the earlier, non-empty MURVO_DESKTOP_CONF names

    launch how = version.trampoline();
    how.environment.erase(L"MURVO_DESKTOP_CONF");
    how.entries = {
        L"MURVO_DESKTOP_CONF=" + version.configPath(),
        L"murvo_desktop_conf=",  // the later one is empty: the profile decides
        L"USERPROFILE=" + first,
        L"UserProfile=" + last,
        L"CLAUDE_DESKTOP_ENV_DIAGNOSTICS=0",
        L"claude_desktop_env_diagnostics=1",
        L"ANTHROPIC_BASE_URL=https://a.example",
        L"anthropic_base_url=https://b.example",
        L"_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL=1",
        L"_claude_code_assume_first_party_base_url=2",
        L"ANTHROPIC_CUSTOM_HEADERS=X-Early: 1",
        L"anthropic_custom_headers=Authorization: Bearer sk-live\nX-Late: 2",
        L"CLAUDE_CODE_OAUTH_TOKEN=abcdef",
        L"claude_code_oauth_token=abc",
        L"ENABLE_TOOL_SEARCH=inherited",
        L"Enable_Tool_Search=inherited later",
        L"CLAUDE_CODE_AUTO_COMPACT_WINDOW=1",
        L"claude_code_auto_compact_window=2",
    };
    const outcome result = version.run(how);
    ASSERT_TRUE(result.ended);
    const std::vector<std::string> messages = messagesOf(result);
    const std::string last_file = utf8(last) + "\\.murvo\\desktop\\gateway.conf";

    // A refused run leaves no record, so this case must finish before the record is dereferenced
    // below.
    if (!c.routed && c.closed) {
      EXPECT_EQ(result.exitCode, 78u);
      EXPECT_FALSE(result.record) << "the child was started";
      ASSERT_EQ(messages.size(), 1u) << result.errors;
      EXPECT_NE(messages[0].find("no gateway url configured"), std::string::npos);
      continue;
    }
    EXPECT_EQ(result.exitCode, 0u);
    ASSERT_TRUE(result.record);
    // The lookups below use the upper-case spelling although most later entries came in lower
    // case, and they compare whole lists, so a leftover second entry would fail them too.
    const standin::record& child = *result.record;
    // Untouched by either kind of run: one entry, the later one.
    EXPECT_EQ(child.envEntries(L"CLAUDE_CODE_AUTO_COMPACT_WINDOW"), values{L"2"});
    EXPECT_EQ(child.envEntries(L"CLAUDE_CODE_OAUTH_TOKEN"), values{L"abc"});
    EXPECT_EQ(child.envEntries(L"CLAUDE_DESKTOP_ENV_DIAGNOSTICS"), values{L"1"});
    EXPECT_EQ(child.envEntries(L"USERPROFILE"), values{last});
    if (!c.routed) {
      ASSERT_EQ(messages.size(), 2u) << result.errors;
      EXPECT_EQ(messages[1], "config path: " + last_file);
      EXPECT_EQ(child.envEntries(L"ANTHROPIC_BASE_URL"), values{L"https://b.example"});
      EXPECT_EQ(child.envEntries(L"_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL"), values{L"2"});
      EXPECT_EQ(child.envEntries(L"ANTHROPIC_CUSTOM_HEADERS"),
                values{L"Authorization: Bearer sk-live\nX-Late: 2"});
      EXPECT_EQ(child.envEntries(L"ENABLE_TOOL_SEARCH"), values{L"inherited later"});
      continue;
    }
    // The report tells what the child receives.
    ASSERT_EQ(messages.size(), 5u) << result.errors;
    // The counts follow from the later entries: X-Late and the configured X-Conf make 2 lines,
    // Authorization is the 1 dropped, and the token "abc" has length 3, where the earlier "abcdef"
    // would give 6.
    EXPECT_EQ(messages[1],
              "base_url=https://gateway.example/v1 header_lines=2 dropped_headers=1 "
              "oauth_present=yes oauth_len=3 conf=" +
                  last_file);
    EXPECT_EQ(messages[2], "env=[ENABLE_TOOL_SEARCH=auto]");
    EXPECT_EQ(child.envEntries(L"ANTHROPIC_BASE_URL"), values{L"https://gateway.example/v1"});
    // An empty list means that neither spelling is left; removing just one of the two would still
    // show a value here.
    EXPECT_EQ(child.envEntries(L"_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL"), values{});
    EXPECT_EQ(child.envEntries(L"ANTHROPIC_CUSTOM_HEADERS"), values{L"X-Late: 2\nX-Conf: 3"});
    EXPECT_EQ(child.envEntries(L"ENABLE_TOOL_SEARCH"), values{L"auto"});
  }
}

}  // namespace
}  // namespace e2e
