/*
 * Runs runTrampoline against a fakePlatform and checks its exit status, the lines it writes and
 * the order of its calls. A test sets the fake's answers first, makes the run, then reads back
 * lines, events and the environment the child was started with. Status 72 stands for a real
 * executable that is missing, unusable or will not start, and 78 for an unknown own path or a
 * configuration the run must not go on with. Otherwise the child's own status comes back. The fake
 * finds files and statuses by exact path string, so paths must match to the letter.
 */
#include "driver/run.h"

#include <gtest/gtest.h>

#include "base/build_info.h"
#include "base/identification.h"
#include "driver/self_start.h"

#include "config/start_cases.h"
#include "fake_platform.h"

namespace trampoline {
namespace {

using testing::fakePlatform;

// These two repeat the fake's defaults, ownPathResult and the argument of addRealExecutable. Tests
// that set neither rely on the texts being equal, so change them together.
constexpr const char* ownPath = "C:\\Claude\\app-1.0\\claude.exe";
constexpr const char* realPath = "C:\\Claude\\app-1.0\\claude.vendor.exe";
// The second line after a missing, unusable or self-referring real executable. A start that fails
// gets one line without this hint.
constexpr const char* repairHint =
    "murvo-desktop-trampoline: re-run `npx murvo-claude` to repair this install, or delete "
    "this version directory to let Claude Desktop download it again\n";

// A routed run without diagnostics writes nothing of its own, so the launch's lines stand alone.
void configureGateway(fakePlatform& sys, const std::string& text = "base_url=https://gw\n") {
  // The variable and the file go together: the run derives the file's path from the profile
  // directory. Entries a test appends later come after this one, which matters where a block's
  // order is compared.
  sys.env.emplace_back("USERPROFILE", "C:\\Users\\ann");
  sys.fileBytes.insert_or_assign("C:\\Users\\ann\\.murvo\\desktop\\gateway.conf", text);
}

// Without its own path the run has no directory in which to look for the real executable, so it
// must stop before any other question to the system.
TEST(RunTrampoline, OwnPathUnknownEndsWith78AndItsLine) {
  fakePlatform sys;
  sys.ownPathResult = error{"The specified module could not be found."};
  EXPECT_EQ(runTrampoline(sys), 78u);
  EXPECT_EQ(sys.lines, std::vector<std::string>{
                           "murvo-desktop-trampoline: could not determine my own path: The "
                           "specified module could not be found.\n"});
  EXPECT_EQ(sys.events.size(), 2u);  // the question and the line, nothing after
}

TEST(RunTrampoline, MissingRealExecutableGives72AndTwoLinesAndLooksAtNothingElse) {
  fakePlatform sys;
  // Nothing is listed in `statuses`, so the fake answers that the file does not exist.
  EXPECT_EQ(runTrampoline(sys), 72u);
  EXPECT_EQ(sys.lines,
            (std::vector<std::string>{std::string("murvo-desktop-trampoline: the real Claude Code "
                                                  "binary is missing: ") +
                                          realPath + "\n",
                                      repairHint}));
  // The whole list is compared, so one more recorded call, such as environmentList or
  // openForReading, fails the test. Links are resolved before the status is asked, because the
  // real executable's path is built from the resolved one.
  EXPECT_EQ(sys.events,
            (std::vector<std::string>{"ownPath", std::string("resolveLinks ") + ownPath,
                                      std::string("status ") + realPath, "line: " + sys.lines[0],
                                      "line: " + sys.lines[1]}));
}

TEST(RunTrampoline, RealExecutableThatIsADirectoryGives72AndTwoLines) {
  fakePlatform sys;
  // The status call itself succeeds here, so the refusal has to come from the directory flag and
  // not from an error.
  sys.statuses.insert_or_assign(realPath, result<pathStatus>(pathStatus{true}));
  EXPECT_EQ(runTrampoline(sys), 72u);
  // A fatal check, because the next line indexes the second entry.
  ASSERT_EQ(sys.lines.size(), 2u);
  EXPECT_EQ(sys.lines[1], repairHint);
  EXPECT_FALSE(sys.saw("startInJob " + std::string(realPath)));
}

// However claude.vendor.exe leads back to a trampoline, it would start one again and again:
// the run stops with 72 before it reads any configuration or starts anything. It is the file
// the trampoline runs from (one identity, as a hard or symbolic link or its own name gives),
// or a copy whose head carries the marker, whatever its size; only the head is read.
TEST(RunTrampoline, ARealExecutableThatLeadsBackToATrampolineGives72AndStartsNothing) {
  const std::string marker = identificationMarker;
  // Filler that leaves room for exactly one marker. With a head of H bytes and a marker of M, the
  // appended marker fills bytes H-M to H-1, the last ones read. One more "x" moves its final byte
  // to H, outside the head, and the file is no longer recognised.
  const std::string head_but_marker(trampolineHeadBytes - marker.size(), 'x');
  const std::string not_a_trampoline = "MZ a program of its own";
  constexpr fileIdentity own_file{7, 0, 42};
  constexpr fileIdentity unknown{};  // what a file system without file indexes gives
  const struct {
    const char* name;
    std::string own;                                        // the own path as resolved
    std::string bytes;                                      // of the real executable
    std::optional<fileIdentity> ownIdentity, realIdentity;  // nothing: the fake's own per path
    bool refused;
  } cases[] = {
      {"a copy", ownPath, std::string(4000, 'x') + marker + "y", {}, {}, true},
      {"a copy padded far past its head",
       ownPath,
       std::string(4000, 'x') + marker + std::string(2 << 20, '\0'),
       {},
       {},
       true},
      {"the marker at the head's very end", ownPath, head_but_marker + marker, {}, {}, true},
      {"the marker just past the head", ownPath, head_but_marker + "x" + marker, {}, {}, false},
      {"the marker cut short", ownPath, marker.substr(0, marker.size() - 1), {}, {}, false},
      {"a program of its own", ownPath, not_a_trampoline, {}, {}, false},
      {"the very file, through a link", ownPath, not_a_trampoline, own_file, own_file, true},
      {"the very file, by its own name", realPath, not_a_trampoline, {}, {}, true},
      {"two files the system gives no identity", ownPath, not_a_trampoline, unknown, unknown,
       false},
      {"its own identity not to be had", ownPath, not_a_trampoline, std::nullopt, own_file, false},
  };
  for (const auto& c : cases) {
    fakePlatform sys;
    // In the case where the own path is realPath itself, the directory is still the same, so the
    // run looks for the real executable at realPath and finds itself.
    sys.resolvedPath = c.own;
    sys.addRealExecutable();
    // The fake opens only paths listed here, so the head can be read. The size in the status stays
    // the large one from addRealExecutable whatever the bytes are.
    sys.fileBytes[realPath] = c.bytes;
    // With both paths equal this would overwrite the bytes the case has just set.
    if (c.own != realPath) sys.fileBytes[c.own] = "MZ the trampoline";
    // Giving either identity writes both, so an empty one then means that the system gives none.
    // With both empty the map stays untouched and the fake makes up an identity from each path.
    if (c.ownIdentity || c.realIdentity) {
      sys.identities[c.own] = c.ownIdentity;
      sys.identities[realPath] = c.realIdentity;
    }
    // The configuration is there to be read, so its absence from the events below shows that the
    // run stopped earlier.
    configureGateway(sys);
    const uint32_t status = runTrampoline(sys);
    if (!c.refused) {
      EXPECT_TRUE(sys.saw("startInJob " + std::string(realPath))) << c.name;
      continue;
    }
    EXPECT_EQ(status, 72u) << c.name;
    EXPECT_EQ(sys.lines,
              (std::vector<std::string>{std::string("murvo-desktop-trampoline: the real Claude "
                                                    "Code binary is a copy of this trampoline: ") +
                                            realPath + "\n",
                                        repairHint}))
        << c.name;
    EXPECT_FALSE(sys.saw("openForReading C:\\Users\\ann\\.murvo\\desktop\\gateway.conf")) << c.name;
    EXPECT_FALSE(sys.saw("startInJob " + std::string(realPath))) << c.name;
  }
}

TEST(RunTrampoline, StatusFailureOtherThanMissingAlsoGives72) {
  fakePlatform sys;
  // The file may well exist here; a status that cannot be had is treated like a missing file, with
  // the same two lines.
  sys.statuses.insert_or_assign(realPath, result<pathStatus>(error{"Access is denied."}));
  EXPECT_EQ(runTrampoline(sys), 72u);
  EXPECT_EQ(sys.lines.size(), 2u);
}

TEST(RunTrampoline, RealExecutableIsLookedForBesideTheLinkTarget) {
  fakePlatform sys;
  configureGateway(sys);
  sys.resolvedPath = "D:\\Versions\\2.0\\claude.exe";
  // Only this path is listed, so a search beside the unresolved own path would end with 72.
  sys.addRealExecutable("D:\\Versions\\2.0\\claude.vendor.exe");
  EXPECT_EQ(runTrampoline(sys), 0u);
  EXPECT_EQ(sys.startedProgram, "D:\\Versions\\2.0\\claude.vendor.exe");
  EXPECT_TRUE(sys.lines.empty());
}

TEST(RunTrampoline, UnresolvableLinksKeepTheUnresolvedPathSilently) {
  fakePlatform sys;
  configureGateway(sys);  // resolveLinks gives nothing
  sys.addRealExecutable();
  // A status other than the fake's default 0 shows that the child really ran and was waited for.
  sys.childOutcome = waitOutcome{true, 3, {}};
  EXPECT_EQ(runTrampoline(sys), 3u);
  EXPECT_EQ(sys.startedProgram, realPath);
  EXPECT_TRUE(sys.lines.empty());
}

TEST(RunTrampoline, FailedStartGives72AndOneLine) {
  fakePlatform sys;
  configureGateway(sys);
  sys.addRealExecutable();
  // The message already begins with the path, so the expected line holds it twice. The %1 must
  // come through as it is: the system's text is passed on and never expanded.
  sys.startFailure = error{std::string(realPath) + ": %1 is not a valid Win32 application."};
  EXPECT_EQ(runTrampoline(sys), 72u);
  EXPECT_EQ(sys.lines,
            std::vector<std::string>{
                std::string("murvo-desktop-trampoline: could not start Claude Code at ") +
                realPath + ": " + realPath + ": %1 is not a valid Win32 application.\n"});
}

TEST(RunTrampoline, ChildStatusIsPassedOnWhole) {
  // 256 would turn into 0 if the status were cut to eight bits, and the last two would be negative
  // as signed 32-bit numbers. 72 is also a status of the trampoline's own.
  for (const uint32_t code : {0u, 1u, 72u, 255u, 256u, 0xC000013Au, 0xFFFFFFFFu}) {
    fakePlatform sys;
    configureGateway(sys);
    sys.addRealExecutable();
    sys.childOutcome = waitOutcome{true, code, {}};
    EXPECT_EQ(runTrampoline(sys), code);
    // The absence of a line is what tells a child's 72 from the trampoline's.
    EXPECT_TRUE(sys.lines.empty()) << code;
  }
}

TEST(RunTrampoline, RoutedRunReportsBeforeTheChildStarts) {
  fakePlatform sys;
  configureGateway(sys);
  sys.env.emplace_back("CLAUDE_DESKTOP_ENV_DIAGNOSTICS", "1");
  sys.addRealExecutable();
  EXPECT_EQ(runTrampoline(sys), 0u);
  ASSERT_EQ(sys.lines.size(), 5u);
  EXPECT_EQ(sys.lines[4],
            "murvo-desktop-trampoline: id=MURVO-CLAUDE-TRAMPOLINE::do-not-remove::v1\n");
  // indexOf gives events.size() for an absent event, so a marker line that was never written
  // cannot pass as coming first.
  EXPECT_LT(sys.indexOf("line: " + sys.lines[4]),
            sys.indexOf(std::string("startInJob ") + realPath));
}

TEST(RunTrampoline, AFailedChangeUnderAClosedPolicyEndsWith78AndStartsNothing) {
  fakePlatform sys;
  // More header text than Windows holds in one variable.
  std::string headers;
  // Each header, such as "H0: " and its value, is 3994 characters, so nine make 35946, above the
  // Windows limit of 32767 for one variable. Eight would make 31952 and still fit.
  for (int i = 0; i < 9; ++i)
    headers += "header=H" + std::to_string(i) + ": " + std::string(3990, 'v') + "\n";
  configureGateway(sys, "failure_policy=closed\nbase_url=https://gw\n" + headers);
  sys.env.emplace_back("CLAUDE_DESKTOP_ENV_DIAGNOSTICS", "1");
  sys.addRealExecutable();
  EXPECT_EQ(runTrampoline(sys), 78u);
  // Although diagnostics are on, the failure is the only line: no report is written for a run that
  // does not start.
  ASSERT_EQ(sys.lines.size(), 1u);
  EXPECT_TRUE(sys.lines[0].starts_with(
      "murvo-desktop-trampoline: could not set ANTHROPIC_CUSTOM_HEADERS: "));
  EXPECT_FALSE(sys.saw(std::string("startInJob ") + realPath));
}

TEST(RunTrampoline, UnderTheClosedPolicyAFailedChangeEndsWith78AndNamesWhomToAsk) {
  fakePlatform sys;
  std::string headers;
  for (int i = 0; i < 9; ++i)
    headers += "header=H" + std::to_string(i) + ": " + std::string(3990, 'v') + "\n";
  // The file's own policy is open: the machine's closes it all the same.
  configureGateway(sys, "failure_policy=open\nbase_url=https://gw\n" + headers);
  sys.policy.setText(policyScope::machine, policyName::failurePolicy, registryValue::kind::text,
                     "closed");
  // The support text becomes a line of its own after the failure; the test above sets none and
  // gets one line.
  sys.policy.setText(policyScope::machine, policyName::supportText, registryValue::kind::text,
                     "Ask IT");
  sys.addRealExecutable();
  EXPECT_EQ(runTrampoline(sys), 78u);
  ASSERT_EQ(sys.lines.size(), 2u);
  EXPECT_TRUE(sys.lines[0].starts_with(
      "murvo-desktop-trampoline: could not set ANTHROPIC_CUSTOM_HEADERS: "));
  EXPECT_EQ(sys.lines[1], "murvo-desktop-trampoline: Ask IT\n");
  EXPECT_FALSE(sys.saw(std::string("startInJob ") + realPath));
}

TEST(RunTrampoline, TheReportNamesThePolicyValuesInEffectAfterTheGateway) {
  fakePlatform sys;
  // USERPROFILE is not set, so the file can be found only through the ConfigFile policy value.
  sys.env.emplace_back("CLAUDE_DESKTOP_ENV_DIAGNOSTICS", "1");
  sys.fileBytes.insert_or_assign("D:\\IT\\gateway.conf", "base_url=https://gw\n");
  sys.policy.setText(policyScope::user, policyName::configFile, registryValue::kind::text,
                     "D:\\IT\\gateway.conf");
  sys.policy.setText(policyScope::machine, policyName::failurePolicy, registryValue::kind::text,
                     "closed");
  sys.addRealExecutable();
  EXPECT_EQ(runTrampoline(sys), 0u);
  // The five lines of a routed report and one for each of the two policy values, which come right
  // after the gateway line.
  ASSERT_EQ(sys.lines.size(), 7u);
  EXPECT_TRUE(sys.lines[1].ends_with(" conf=D:\\IT\\gateway.conf\n")) << sys.lines[1];
  EXPECT_EQ(sys.lines[2], "murvo-desktop-trampoline: policy: ConfigFile from HKCU\n");
  EXPECT_EQ(sys.lines[3], "murvo-desktop-trampoline: policy: FailurePolicy from HKLM\n");
  EXPECT_TRUE(sys.lines[4].starts_with("murvo-desktop-trampoline: env=[")) << sys.lines[4];
}

TEST(RunTrampoline, ARefusedRunEndsWith78AndStartsNothing) {
  fakePlatform sys;
  // A closed policy without a base_url leaves nothing to route to, so the run is refused instead
  // of starting the child unrouted.
  configureGateway(sys, "failure_policy=closed\n");
  sys.addRealExecutable();
  EXPECT_EQ(runTrampoline(sys), 78u);
  EXPECT_EQ(sys.lines.size(), 1u);
  EXPECT_FALSE(sys.saw(std::string("startInJob ") + realPath));
}

TEST(RunTrampoline, AnUnroutedRunStartsWithTheEnvironmentUntouched) {
  fakePlatform sys;
  // This address does not route the run, and no policy closes it, so the child starts anyway. The
  // env line is dropped as well: ENABLE_TOOL_SEARCH is not in the expected block.
  configureGateway(sys, "base_url=http://example.com\nenv=ENABLE_TOOL_SEARCH=1\n");
  sys.env.emplace_back("ANTHROPIC_BASE_URL", "https://inherited");
  sys.env.emplace_back("_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL", "");
  sys.addRealExecutable();
  EXPECT_EQ(runTrampoline(sys), 0u);
  EXPECT_TRUE(sys.saw(std::string("startInJob ") + realPath));
  // Order counts, and the empty value must survive as "name=". The test sets no SYSTEMROOT; the
  // run adds that entry itself, last and here empty.
  EXPECT_EQ(testing::entriesOfBlock(sys.startedEnvironment),
            (std::vector<std::u16string>{
                u"USERPROFILE=C:\\Users\\ann", u"ANTHROPIC_BASE_URL=https://inherited",
                u"_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL=", u"SYSTEMROOT="}));
}

TEST(RunTrampoline, ARoutedRunReadsAndChangesWhatTheChildReceives) {
  fakePlatform sys;
  configureGateway(sys);
  // A variant of the profile variable later in the block decides where the file is.
  sys.env.insert(sys.env.begin(), {"userprofile", "C:\\Users\\nobody"});
  sys.env.emplace_back("anthropic_base_url", "https://b");
  sys.env.emplace_back("ANTHROPIC_BASE_URL", "https://a");
  sys.env.emplace_back("_claude_code_assume_first_party_base_url", "2");
  // Case variants are one variable, and the later entry decides: "0" then "1" turns the report on,
  // and an empty token followed by "abcd" is reported with length 4.
  sys.env.emplace_back("CLAUDE_DESKTOP_ENV_DIAGNOSTICS", "0");
  sys.env.emplace_back("Claude_Desktop_Env_Diagnostics", "1");
  sys.env.emplace_back("CLAUDE_CODE_OAUTH_TOKEN", "");
  sys.env.emplace_back("claude_code_oauth_token", "abcd");
  sys.addRealExecutable();
  EXPECT_EQ(runTrampoline(sys), 0u);
  ASSERT_EQ(sys.lines.size(), 5u);
  EXPECT_NE(sys.lines[1].find("base_url=https://gw "), std::string::npos) << sys.lines[1];
  EXPECT_NE(sys.lines[1].find("oauth_present=yes oauth_len=4"), std::string::npos);
  // startedValues ignores case, so a single value shows that both inherited spellings gave way to
  // one entry.
  EXPECT_EQ(sys.startedValues("ANTHROPIC_BASE_URL"), std::vector<std::string>{"https://gw"});
  EXPECT_EQ(sys.startedValues("_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL"),
            std::vector<std::string>{});
}

// Every start of the shared table, as the trampoline acts on it: refused with 78 and nothing
// started, or the child started routed or unrouted, with the headers the judgement gives.
TEST(RunTrampoline, ActsOnEveryStartAsItIsJudged) {
  for (const testing::startCase& c : testing::startCases()) {
    fakePlatform sys;
    sys.env.emplace_back("USERPROFILE", "C:\\Users\\ann");
    // An empty text leaves the variable out altogether instead of setting it to nothing.
    if (!c.inherited.empty()) sys.env.emplace_back("ANTHROPIC_CUSTOM_HEADERS", c.inherited);
    if (c.file)
      sys.fileBytes.insert_or_assign("C:\\Users\\ann\\.murvo\\desktop\\gateway.conf", *c.file);
    if (c.closedByPolicy) {
      sys.policy.setText(policyScope::machine, policyName::failurePolicy, registryValue::kind::text,
                         "closed");
    }
    sys.addRealExecutable();
    const uint32_t status = runTrampoline(sys);
    const bool started = sys.saw(std::string("startInJob ") + realPath);
    // The child's outcome is left at its default 0, so both routed and unrouted starts give 0.
    EXPECT_EQ(status, c.outcome == route::refused ? 78u : 0u) << c.name;
    EXPECT_EQ(started, c.outcome != route::refused) << c.name;
    // A line for each configured line the rules refuse; none for those the merge leaves out.
    size_t refused = 0, warned = 0;
    // Each comparison adds 0 or 1: of two lost entries of which one ends with ": refused", one
    // warning is expected.
    for (const std::string& lost : c.lost) refused += lost.ends_with(": refused");
    for (const std::string& line : sys.lines)
      warned += line.find(": ignoring configured ") != std::string::npos;
    EXPECT_EQ(warned, refused) << c.name;
    if (!started) continue;
    // The variable is not set beforehand in this test, so its one value can only come from
    // routing.
    EXPECT_EQ(sys.startedValues("ANTHROPIC_BASE_URL").size(), c.outcome == route::routed ? 1u : 0u)
        << c.name;
    const std::vector<std::string> headers = sys.startedValues("ANTHROPIC_CUSTOM_HEADERS");
    if (c.inheritedAsItCame) {
      EXPECT_EQ(headers, std::vector<std::string>{c.inherited}) << c.name;
    } else if (c.outcome == route::routed && !headers.empty()) {
      // When routing gives headers and the case does not keep the inherited text, the result must
      // differ from it; a child with no headers at all is accepted too.
      EXPECT_NE(headers.front(), c.inherited) << c.name;
    }
  }
}

}  // namespace
}  // namespace trampoline
