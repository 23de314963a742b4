#include "checker/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "base/build_info.h"
#include "checker/status.h"
#include "checker/support.h"
#include "config/start_cases.h"

namespace trampoline::checker {
namespace {

using checkertest::recordingSystem;
using checkertest::scratchDirectory;
using checkertest::writeBytes;

constexpr const char* routedText = "base_url = https://gateway.example\n";

TEST(RunChecker, CommandLine) {
  scratchDirectory dir;
  writeBytes(dir / "gateway.conf", routedText);
  writeBytes(dir / "warned.conf", "base_url = https://gateway.example\nbase-url = x\n");
  const std::string conf = dir / "gateway.conf";
  const std::string warned = dir / "warned.conf";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string_view outputStart;  // empty: no output
    std::string_view errors;       // a part of standard error; empty: none at all
  } cases[] = {
      {{"--help"}, 0, "usage: murvo-desktop-gateway-check [--json | --quiet] [PATH ...]\n", ""},
      {{"-h", conf}, 0, "usage: ", ""},
      {{"/?"}, 0, "usage: ", ""},
      {{"--version"},
       0,
       "murvo-desktop-gateway-check " TRAMPOLINE_VERSION " (build " TRAMPOLINE_BUILD_ID ")\n",
       ""},
      {{conf}, 0, "file: ", ""},
      {{"--json", conf}, 0, "{\"format\":\"murvo-desktop-gateway-check\",\"version\":2,", ""},
      {{conf, "--json"}, 0, "{", ""},
      {{"--quiet", conf}, 0, "", ""},
      {{"--quiet", warned}, statusWarned, "", ""},
      {{"--quiet", conf, warned, dir / "missing.conf"}, statusUnreadable, "", ""},
      {{"--", conf}, 0, "file: ", ""},
      {{"--verbose", conf}, statusUsage, "", "unknown option --verbose"},
      {{"--json", "--quiet", conf}, statusUsage, "", "--json and --quiet exclude each other"},
      {{"--", "--json"},
       statusUnreadable,
       "file: \"--json\"\n--json: error: cannot read it: no config file\n",
       ""},
      {{"--", "/?"},
       statusUnreadable,
       "file: \"/?\"\n/?: error: cannot read it: no config file\n",
       ""},
  };
  for (const auto& c : cases) {
    recordingSystem sys;
    EXPECT_EQ(sys.run(c.arguments), c.status) << c.arguments.front();
    EXPECT_EQ(sys.output.substr(0, c.outputStart.size()), c.outputStart);
    if (c.outputStart.empty()) EXPECT_EQ(sys.output, "");
    if (c.errors.empty()) {
      EXPECT_EQ(sys.errors, "");
    } else {
      EXPECT_NE(sys.errors.find(c.errors), std::string::npos) << sys.errors;
      EXPECT_EQ(sys.errors.rfind("murvo-desktop-gateway-check: ", 0), 0u);
    }
  }
}

TEST(RunChecker, HelpTellsEveryExitStatusAndHowATabCounts) {
  recordingSystem sys;
  sys.run({"--help"});
  for (const char* told : {"   0  ", "   1  ", "   2  ", "  64  ", "  66  ", "  74  ", "  78  ",
                           "a tab counts as one"}) {
    EXPECT_NE(sys.output.find(told), std::string::npos) << told;
  }
}

// Several files, each judged on its own, one report after the other; the worst status wins.
TEST(RunChecker, ChecksEachFileOnItsOwnAndEndsWithTheWorstStatus) {
  scratchDirectory dir;
  writeBytes(dir / "a.conf", routedText);
  writeBytes(dir / "b.conf",
             "base_url = https://gateway.example\nheader = X-A: 1\nheader = x-a: 2\n");
  writeBytes(dir / "c.conf", "failure_policy = closed\n");
  const struct {
    std::vector<std::string> files;
    int status;
  } cases[] = {
      {{"a.conf", "a.conf"}, statusClean},
      {{"a.conf", "b.conf"}, statusWarned},
      {{"b.conf", "a.conf"}, statusWarned},
      {{"c.conf", "missing.conf", "a.conf"}, statusRefused},
      {{"a.conf", "missing.conf", "b.conf"}, statusUnreadable},
  };
  for (const auto& c : cases) {
    std::vector<std::string> paths;
    for (const std::string& file : c.files) paths.push_back(dir / file);
    recordingSystem text;
    EXPECT_EQ(text.run(paths), c.status);
    size_t reports = 0;
    for (size_t at = 0; (at = text.output.find("file: ", at)) != std::string::npos; ++at) ++reports;
    EXPECT_EQ(reports, c.files.size());
    EXPECT_NE(text.output.find("\n\nfile: "), std::string::npos);

    paths.insert(paths.begin(), "--json");
    recordingSystem json;
    EXPECT_EQ(json.run(paths), c.status);
    EXPECT_EQ(std::count(json.output.begin(), json.output.end(), '\n'), 1);
    EXPECT_NE(json.output.find("\"status\":" + std::to_string(c.status) + "}\n"), std::string::npos)
        << json.output;
  }
}

// "-" is standard input, held to the guarded read's bound and read as a file is.
TEST(RunChecker, ReadsStandardInputForADash) {
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string_view("base_url=https://x")) utf16 += {c, '\0'};
  const struct {
    std::string input;
    int status;
    std::string_view said;
  } cases[] = {
      {routedText, statusClean, "file: \"<stdin>\"\ngateway: \"https://gateway.example\"\n"},
      {"header = X-A: 1\n", statusFailed,
       "<stdin>: error: no usable gateway: no gateway url configured\n"},
      {utf16, statusClean, "gateway: \"https://x\"\n"},
      {utf16 + "a", statusUnreadable,
       "<stdin>: error: cannot read it: config is UTF-16 text that is not well formed\n"},
      {std::string(65536, '#'), statusFailed, "no gateway url configured"},
      {std::string(65537, '#'), statusUnreadable,
       "<stdin>: error: cannot read it: config is too large\n"},
  };
  for (const auto& c : cases) {
    recordingSystem sys;
    sys.input = c.input;
    EXPECT_EQ(sys.run({"-"}), c.status) << c.said;
    EXPECT_NE(sys.output.find(c.said), std::string::npos) << sys.output;
  }
}

// A report that cannot be written must not pass for a clean check.
TEST(RunChecker, AReportThatCannotBeWrittenEndsWith74) {
  scratchDirectory dir;
  writeBytes(dir / "gateway.conf", routedText);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{dir / "gateway.conf"},
        std::vector<std::string>{"--json", dir / "gateway.conf"},
        std::vector<std::string>{dir / "gateway.conf", dir / "gateway.conf"},
        std::vector<std::string>{"--help"}, std::vector<std::string>{"--version"}}) {
    recordingSystem sys;
    sys.fails = "write: No space left on device";
    EXPECT_EQ(sys.run(arguments), statusWriteFailed) << arguments.front();
    EXPECT_EQ(sys.errors,
              "murvo-desktop-gateway-check: could not write the report: write: No space left on "
              "device\n");
  }
  // A long report goes out in pieces; one that fails ends the run, said once.
  std::string many;
  for (int i = 0; i < 1500; ++i) many += "base-url = https://gateway.example\n";
  writeBytes(dir / "long.conf", many);
  recordingSystem whole;
  EXPECT_EQ(whole.run({dir / "long.conf"}), statusFailed);
  EXPECT_GT(whole.writes, 2u);
  recordingSystem cut;
  cut.fails = "write: Broken pipe";
  cut.writesBeforeFailing = 1;
  EXPECT_EQ(cut.run({dir / "long.conf", dir / "gateway.conf"}), statusWriteFailed);
  EXPECT_EQ(whole.output.substr(0, cut.output.size()), cut.output);
  EXPECT_LT(cut.output.size(), whole.output.size());
  EXPECT_EQ(cut.errors,
            "murvo-desktop-gateway-check: could not write the report: write: Broken pipe\n");

  recordingSystem quiet;
  quiet.fails = "write: Bad file descriptor";
  EXPECT_EQ(quiet.run({"--quiet", dir / "gateway.conf"}), statusClean);  // nothing to write
}

// A path is shown as Windows shows it, quoted in the file line and bare as a finding's prefix,
// only when that is plain text; otherwise escaped in quotes: no path can make the report
// invalid UTF-8 or break its lines.
TEST(RunChecker, ShowsAnyPathOnOneLineOfValidText) {
  const struct {
    std::string path;
    std::string fileLine;
    std::string prefix;
  } cases[] = {
      {"C:\\Users\\Ann Lee\\gw.conf", "file: \"C:\\Users\\Ann Lee\\gw.conf\"\n",
       "C:\\Users\\Ann Lee\\gw.conf: error: "},
      {"\\\\server\\share\\gw.conf", "file: \"\\\\server\\share\\gw.conf\"\n",
       "\\\\server\\share\\gw.conf: error: "},
      {"C:\\new\\a\tb.conf", "file: \"C:\\\\new\\\\a\\tb.conf\"\n",
       "\"C:\\\\new\\\\a\\tb.conf\": error: "},
      {"a\"b.conf", "file: \"a\\\"b.conf\"\n", "\"a\\\"b.conf\": error: "},
      {"/tmp/\xFF\xFE.conf", "file: \"/tmp/\\xff\\xfe.conf\"\n",
       "\"/tmp/\\xff\\xfe.conf\": error: "},
      {"/tmp/a\nb.conf", "file: \"/tmp/a\\nb.conf\"\n", "\"/tmp/a\\nb.conf\": error: "},
      {"/tmp/\xC3\xA9t\xC3\xA9.conf", "file: \"/tmp/\xC3\xA9t\xC3\xA9.conf\"\n",
       "/tmp/\xC3\xA9t\xC3\xA9.conf: error: "},
      {"\"q\".conf", "file: \"\\\"q\\\".conf\"\n", "\"\\\"q\\\".conf\": error: "},
  };
  for (const auto& c : cases) {
    recordingSystem sys;
    sys.run({"--", c.path});
    EXPECT_EQ(sys.output.rfind(c.fileLine + c.prefix, 0), 0u) << sys.output;
  }
}

// Without PATH the file is found as the trampoline finds it, and the report says where.
TEST(RunChecker, FindsTheFileAsTheTrampolineDoes) {
  scratchDirectory dir;
  writeBytes(dir / "explicit.conf", routedText);
  std::system(("mkdir -p '" + dir.path() + "/home/.murvo/desktop'").c_str());
  writeBytes(dir / "home/.murvo/desktop/gateway.conf", routedText);
  const struct {
    std::map<std::string, std::string, std::less<>> env;
    std::string looked;
    std::string file;
    int status;
  } cases[] = {
      {{{"MURVO_DESKTOP_CONF", dir / "explicit.conf"}, {"HOME", dir / "home"}},
       "looked at: MURVO_DESKTOP_CONF (set)\n",
       "file: \"" + (dir / "explicit.conf") + "\"\n",
       statusClean},
      {{{"MURVO_DESKTOP_CONF", ""}, {"USERPROFILE", dir / "home"}},
       "looked at: MURVO_DESKTOP_CONF (not set), USERPROFILE (set)\n",
       "file: \"" + (dir / "home/.murvo/desktop/gateway.conf") + "\"\n",
       statusClean},
      {{{"HOME", dir / "home"}},
       "looked at: MURVO_DESKTOP_CONF (not set), USERPROFILE (not set), HOMEDRIVE (not set), "
       "HOMEPATH (not set), HOME (set)\n",
       "file: \"" + (dir / "home/.murvo/desktop/gateway.conf") + "\"\n",
       statusClean},
      {{},
       "looked at: MURVO_DESKTOP_CONF (not set), USERPROFILE (not set), HOMEDRIVE (not set), "
       "HOMEPATH (not set), HOME (not set)\n",
       "file: none found\nmurvo-desktop-gateway-check: error: cannot read it: could not resolve "
       "%USERPROFILE%\n",
       statusUnreadable},
  };
  for (const auto& c : cases) {
    recordingSystem sys;
    sys.env = c.env;
    EXPECT_EQ(sys.run({}), c.status) << c.looked;
    EXPECT_EQ(sys.output.rfind(c.looked + c.file, 0), 0u) << sys.output;
  }
}

TEST(RunChecker, SaysWhyTheFileCannotBeReadAsTheTrampolineWould) {
  scratchDirectory dir;
  std::string big(65537, '#');
  writeBytes(dir / "big.conf", big);
  std::system(("mkdir '" + dir.path() + "/folder'").c_str());
  std::system(("ln -s big.conf '" + dir.path() + "/link.conf'").c_str());
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir / "missing.conf", "no config file"},
      {dir / "folder", "config is not a regular file"},
      {dir / "link.conf", "config is not a regular file (symlink/reparse point)"},
      {dir / "big.conf", "config is too large"},
  };
  for (const auto& c : cases) {
    for (const bool json : {false, true}) {
      recordingSystem sys;
      EXPECT_EQ(sys.run(json ? std::vector<std::string>{"--json", c.path}
                             : std::vector<std::string>{c.path}),
                statusUnreadable);
      const std::string said =
          json ? "\"code\":\"unreadable\",\"message\":\"cannot read it: " + c.reason + "\"}"
               : ": error: cannot read it: " + c.reason + "\n";
      EXPECT_NE(sys.output.find(said), std::string::npos) << sys.output;
    }
  }
}

// A unique secret in every value of every file, where an administrator might put one by
// mistake: none of it may appear in either form of the report, nor on standard error.
TEST(RunChecker, ShowsNoPartOfAnyValue) {
  const std::string secret = "SeCrEt0123456789";
  const std::string s = secret;
  const std::vector<std::string> files = {
      "base_url = https://user:" + s + "@gateway.example/v1\nheader = X-Team: " + s + "\n",
      "base_url = https://gateway.example/" + s + " x\nfailure_policy = closed\n",
      "base_url = " + s + "\n",
      "header = Authorization: Bearer " + s + "\nheader = X-Api-Key: " + s + "\n",
      "header = X-Api-Key=" + s + "\nheader = Authorization;" + s + "\n",
      "header = X-Team\xEF\xBC\x9A" + s + "\nheader = X-Team\xC2\xA0" + s + "\n",
      "header = X-Team \xC0\xBA" + s + "\nheader = X Team: " + s + "\n",
      "header = X-T: \xE6\x97\xA5" + s + "\nheader = X-T: " + s + "\xFF\nheader = X-T: " + s +
          std::string(1, '\0') + "\n",
      "header = X-Long: " + s + std::string(4100, 'v') + "\nheader = X-CR: " + s + "\rb\n",
      "env = ANTHROPIC_API_KEY:" + s + "\nenv = ANTHROPIC_API_KEY=" + s + "\n",
      "env = ENABLE_TOOL_SEARCH=" + s + "\"\nenv = ENABLE_TOOL_SEARCH=" + s + " x\n",
      "env = CLAUDE_CODE_AUTO_COMPACT_WINDOW=" + s + std::string(300, '9') + "\n",
      "env = enable_tool_search=" + s + "\nenv = ENABLE_TOOL_SEARCH\xEF\xBC\x9D" + s + "\n",
      "Base_URL = " + s + "\nbase-url = https://" + s + "\nfailure_policy = " + s + "\n",
      "header: X-Api-Key: " + s + "\nbase_url\xEF\xBC\x9D" + s + "\n",
      "\xEF\xBB\xBF"
      "header = X-A: " +
          s + "\n",
      // The right separator later in the line, after a wrong one.
      "env = ANTHROPIC_API_KEY:" + s + "==\nheader = X-Api-Key=" + s + ":def\n",
      "header = X-Api-Key " + s + ": x\nenv = ANTHROPIC_API_KEY " + s + "==\n",
      "header = X-Api-Key;" + s + ": x\nheader = X-Api-Key\xFF" + s + ": x\nheader = X-Api-Key@" +
          s + ": x\n",
      // A secret pasted as a key: with a "-", or longer than a key.
      "sk-ant-api03-" + s + "abc = x\n" + s + "_" + s + "_" + s + " = x\n",
      // A token of key bytes, its letters in both cases.
      s + " = x\n",
      // A token pasted without its separator, or joined to a name by a name byte.
      "header = " + s + "\nenv = " + s + "\nheader = X-Api-Key|" + s + "\n",
      // A password beyond the 1,024 bytes of a gateway URL the parse keeps.
      "base_url = https://tok:" + s + std::string(1100, 'A') + "@gateway.example/v1\n",
      // A password where a URL parser finds it, past extra slashes or holding a slash.
      "base_url = https:///user:" + s + "@gateway.example/v1\n",
      "base_url = https:\\\\user:" + s + "@gateway.example/v1\n",
      "base_url = https://user:pa/" + s + "@gateway.example/\n",
  };
  for (const std::string& text : files) {
    scratchDirectory dir;
    writeBytes(dir / "gateway.conf", text);
    for (const bool json : {false, true}) {
      recordingSystem sys;
      sys.run(json ? std::vector<std::string>{"--json", dir / "gateway.conf"}
                   : std::vector<std::string>{dir / "gateway.conf"});
      ASSERT_FALSE(sys.output.empty());
      // Nothing of the secret, not even its first half.
      EXPECT_EQ(sys.output.find(secret.substr(0, 8)), std::string::npos) << sys.output;
      EXPECT_EQ(sys.errors, "");
    }
  }
}

}  // namespace
}  // namespace trampoline::checker

namespace trampoline::checker {
namespace {

// The checker under policy values: the file the policy names, judged by the policy's failure
// policy, and the values named with where they came from; the trampoline decides by the same
// core function.
TEST(RunChecker, JudgesWhatThePolicyNamesUnderItsFailurePolicy) {
  using kind = registryValue::kind;
  scratchDirectory dir;
  writeBytes(dir / "policy.conf", routedText);
  writeBytes(dir / "user.conf", "header = X-A: 1\n");
  writeBytes(dir / "open.conf", "failure_policy = open\n");
  const std::string policy_conf = "/" + (dir / "policy.conf");  // "//..." is absolute
  const struct {
    const char* name;
    std::vector<std::tuple<policyScope, policyName, kind, std::string>> policy;
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> said;
  } cases[] = {
      {"ConfigFile over the variable",
       {{policyScope::machine, policyName::configFile, kind::text, policy_conf}},
       {},
       statusClean,
       {"looked at: the ConfigFile policy\nfile: \"" + policy_conf +
            "\"\npolicy: ConfigFile from HKLM\n",
        "a run would: start Claude Code routed"}},
      {"closed, and the file is missing",
       {{policyScope::user, policyName::failurePolicy, kind::text, "Closed"}},
       {dir / "missing.conf"},
       statusRefused,
       {"policy: FailurePolicy from HKCU\n", "cannot read it: no config file\n",
        "a run would: refuse to start Claude Code (status 78)\n"}},
      {"closed over the file's open",
       {{policyScope::machine, policyName::failurePolicy, kind::text, "closed"}},
       {dir / "open.conf"},
       statusRefused,
       {"failure policy: closed (FailurePolicy policy)\n",
        "a run would: refuse to start Claude Code (status 78)\n"}},
      {"an ignored ConfigFile under the closed policy",
       {{policyScope::machine, policyName::configFile, kind::text, "Murvo\\gateway.conf"},
        {policyScope::machine, policyName::failurePolicy, kind::text, "closed"}},
       {},
       statusRefused,
       {"policy: ConfigFile from HKLM ignored: not an absolute path (\"Murvo\\gateway.conf\")\n",
        "a run would: refuse to start Claude Code (status 78)\n"}},
      {"a path given is checked whatever ConfigFile names",
       {{policyScope::machine, policyName::configFile, kind::text, policy_conf},
        {policyScope::machine, policyName::supportText, kind::text, "Ask IT"}},
       {dir / "user.conf"},
       statusFailed,
       {"policy: SupportText from HKLM\n", "a run would: start Claude Code unrouted"}},
      {"JSON names each value",
       {{policyScope::user, policyName::configFile, kind::expandableText, "%NOPE%\\g.conf"},
        {policyScope::machine, policyName::failurePolicy, kind::text, "open"}},
       {"--json"},
       statusFailed,
       {"\"policy\":[{\"name\":\"ConfigFile\",\"from\":\"HKCU\",\"ignored\":\"not an absolute "
        "path\"},{\"name\":\"FailurePolicy\",\"from\":\"HKLM\",\"ignored\":null}],"}},
  };
  for (const auto& c : cases) {
    recordingSystem sys;
    sys.env = {{"MURVO_DESKTOP_CONF", dir / "user.conf"}};
    for (const auto& [scope, name, type, text] : c.policy)
      sys.policy.setText(scope, name, type, text);
    EXPECT_EQ(sys.run(c.arguments), c.status) << c.name << "\n" << sys.output;
    for (const std::string& said : c.said) {
      EXPECT_NE(sys.output.find(said), std::string::npos) << c.name << ": " << said << "\n"
                                                          << sys.output;
    }
  }
}

// Every start of the shared table, as the checker words it in this environment: the run the
// trampoline takes, refused with the status that says so, a finding at each configured line
// that does not reach Claude Code (at the last of those the join leaves out), and whether the
// inherited headers go over as they came.
TEST(RunChecker, WordsEveryStartAsItIsJudged) {
  for (const testing::startCase& c : testing::startCases()) {
    scratchDirectory dir;
    recordingSystem sys;
    sys.env = {{"MURVO_DESKTOP_CONF", dir / "gateway.conf"}};
    if (c.file) writeBytes(dir / "gateway.conf", *c.file);
    if (!c.inherited.empty()) sys.env.emplace("ANTHROPIC_CUSTOM_HEADERS", c.inherited);
    if (c.closedByPolicy) {
      sys.policy.setText(policyScope::machine, policyName::failurePolicy, registryValue::kind::text,
                         "closed");
    }
    const int status = sys.run({"--json"});
    EXPECT_EQ(status == statusRefused, c.outcome == route::refused) << c.name;
    const char* run = c.outcome == route::routed    ? "\"run\":\"routed\""
                      : c.outcome == route::refused ? "\"run\":\"refused\""
                                                    : "\"run\":\"unrouted\"";
    EXPECT_NE(sys.output.find(run), std::string::npos) << c.name << "\n" << sys.output;
    EXPECT_EQ(sys.output.find("\"inherited_as_it_came\"") != std::string::npos, c.inheritedAsItCame)
        << c.name;
    int last_joined = 0;
    for (const std::string& lost : c.lost) {
      const int number = std::stoi(lost);
      if (lost.ends_with(": join too long")) {
        last_joined = std::max(last_joined, number);
        continue;
      }
      const std::string at = "\"line\":" + std::to_string(number) + ",";
      EXPECT_NE(sys.output.find(at), std::string::npos) << c.name << ": " << lost;
    }
    if (last_joined != 0) {
      EXPECT_NE(sys.output.find("\"line\":" + std::to_string(last_joined) + ","), std::string::npos)
          << c.name;
    }
  }
}

}  // namespace
}  // namespace trampoline::checker
