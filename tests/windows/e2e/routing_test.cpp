#include <gtest/gtest.h>

#include <functional>

#include "e2e/harness.h"

// Whether a run is routed, started unrouted or refused, and the lines that say so.
namespace e2e {
namespace {

constexpr DWORD childStatus = 9;  // what the stand-in exits with, told apart from 72 and 78
const std::string routingOff = "Murvo routing is off for this session (";
const std::string unrouted = "); starting Claude Code unrouted";
const std::string refusing = "refusing to start Claude Code: ";
const std::string closed = " (failure_policy=closed)";

// A gateway.conf of 65537 bytes, one more than is read, whose text would route the run
// under a closed policy if it were read.
std::string tooLargeConfig() {
  std::string text = "failure_policy = closed\nbase_url = https://gateway.example\n";
  while (text.size() < 65536) text += "# padding\n";
  text.resize(65536);
  return text + "\n";
}

// "{dir}" stands for the version directory, "{conf}" for its gateway.conf.
std::wstring expand(std::wstring text, const versionDirectory& version) {
  for (size_t at; (at = text.find(L"{dir}")) != std::wstring::npos;) {
    text.replace(at, 5, version.path());
  }
  return text;
}
std::string expand(std::string text, const versionDirectory& version) {
  for (const auto& [mark, value] :
       {std::pair<std::string, std::wstring>{"{conf}", version.configPath()},
        {"{dir}", version.path()}}) {
    for (size_t at; (at = text.find(mark)) != std::string::npos;) {
      text.replace(at, mark.size(), utf8(value));
    }
  }
  return text;
}

outcome runWith(versionDirectory& version, const std::optional<std::string>& config,
                const environmentChanges& changes) {
  if (config) version.writeConfig(*config);
  launch how = version.trampoline({L"--print", L"hello"});
  how.environment[L"STAND_IN_EXIT"] = std::to_wstring(childStatus);
  for (const auto& [name, value] : changes) {
    how.environment[name] = value ? std::optional<std::wstring>(expand(*value, version)) : value;
  }
  return version.run(how);
}

struct notRoutedCase {
  const char* title;
  std::optional<std::string> config;  // the text of gateway.conf; none: no file
  environmentChanges environment;     // over the launch's
  std::vector<std::string> messages;  // in order, without the prefix
  bool refused;                       // 78 and no child, else the child's own status
};

const environmentChanges noLocation = {{L"MURVO_DESKTOP_CONF", std::nullopt},
                                       {L"CLAUDE_DESKTOP_ENV_DIAGNOSTICS", L"1"}};
const environmentChanges diagnostics = {{L"CLAUDE_DESKTOP_ENV_DIAGNOSTICS", L"1"}};

// Only what the real file system, environment and process show: the reasons, policies and
// line orders the file alone decides are the host's driver tests.
const notRoutedCase notRoutedCases[] = {
    {"no file", std::nullopt, {}, {routingOff + "no config file" + unrouted}, false},
    {"no location variable set",
     std::nullopt,
     noLocation,
     {routingOff + "could not resolve %USERPROFILE%" + unrouted, "config path: (unresolved)"},
     false},
    {"a folder at the path",
     std::nullopt,
     {{L"MURVO_DESKTOP_CONF", L"{dir}"}, {L"CLAUDE_DESKTOP_ENV_DIAGNOSTICS", L"1"}},
     {routingOff + "config is not a regular file" + unrouted, "config path: {dir}"},
     false},
    {"a closed policy in a file too large to be read",
     tooLargeConfig(),
     diagnostics,
     {routingOff + "config is too large" + unrouted, "config path: {conf}"},
     false},
    {"no gateway url under a closed policy, diagnostics on",
     "failure_policy = Closed\n",
     diagnostics,
     {refusing + "no gateway url configured" + closed},
     true},
};

TEST(Routing, ReasonsOrderAndOutcomeOfEachRun) {
  for (const notRoutedCase& c : notRoutedCases) {
    SCOPED_TRACE(c.title);
    versionDirectory version;
    const outcome result = runWith(version, c.config, c.environment);
    ASSERT_TRUE(result.ended);
    std::vector<std::string> expected;
    for (const std::string& message : c.messages) expected.push_back(expand(message, version));
    EXPECT_EQ(messagesOf(result), expected);
    EXPECT_EQ(result.exitCode, c.refused ? 78u : childStatus);
    EXPECT_EQ(result.record.has_value(), !c.refused) << "the child was started or not";
  }
}

// Where no MURVO_DESKTOP_CONF names the file, it is looked for under the profile; the
// report shows the path that was found.
TEST(Routing, TheFileUnderTheProfileRoutesTheRun) {
  struct locationCase {
    const char* title;
    std::function<environmentChanges(const std::wstring& home)> environment;
  };
  const locationCase cases[] = {
      {"USERPROFILE",
       [](const std::wstring& home) {
         environmentChanges changes{{L"USERPROFILE", home}};
         return changes;
       }},
      {"HOMEDRIVE and HOMEPATH",
       [](const std::wstring& home) {
         return environmentChanges{{L"USERPROFILE", L""},
                                   {L"HOMEDRIVE", home.substr(0, 2)},
                                   {L"HOMEPATH", home.substr(2)}};
       }},
      {"HOME with forward slashes",
       [](const std::wstring& home) {
         std::wstring forward = home;
         for (wchar_t& c : forward) c = c == L'\\' ? L'/' : c;
         return environmentChanges{{L"HOME", forward + L"/"}};
       }},
  };
  for (const locationCase& c : cases) {
    SCOPED_TRACE(c.title);
    versionDirectory version;
    const std::wstring home = version / L"profile";
    for (const std::wstring& folder : {home, home + L"\\.murvo", home + L"\\.murvo\\desktop"}) {
      ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    }
    const std::wstring file = home + L"\\.murvo\\desktop\\gateway.conf";
    ASSERT_TRUE(testsupport::writeFile(file, routedConfig));
    environmentChanges changes = c.environment(home);
    changes[L"MURVO_DESKTOP_CONF"] = std::nullopt;
    changes[L"CLAUDE_DESKTOP_ENV_DIAGNOSTICS"] = L"1";
    const outcome result = runWith(version, std::nullopt, changes);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, childStatus);
    const std::vector<std::string> messages = messagesOf(result);
    ASSERT_EQ(messages.size(), 5u) << result.errors;
    EXPECT_NE(messages[1].find(" conf=" + utf8(file)), std::string::npos) << messages[1];
    EXPECT_EQ(messages[1].substr(messages[1].size() - utf8(file).size()), utf8(file));
  }
}

// Not routed, the run hands the child its environment as it came: nothing merged, set,
// removed, and no "env" line of the file applied.
TEST(Routing, AnUnroutedRunLeavesTheEnvironmentAsInherited) {
  const std::string entries =
      "header = X-Configured: 2\n"
      "env = ENABLE_TOOL_SEARCH=true\n"
      "env = _CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL=configured\n";
  const std::optional<std::string> configs[] = {
      std::nullopt, entries, entries + "base_url = http://gateway.example\n",
      entries + tooLargeConfig(),  // its own base_url is never read
  };
  const environmentChanges inheritances[] = {
      {{L"ANTHROPIC_BASE_URL", L"https://inherited.example"},
       {L"ANTHROPIC_CUSTOM_HEADERS", L"X-Inherited: 1\r\n\r\nAuthorization: Bearer inherited\n"},
       {L"_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL", L""}},
      {{L"_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL", L"1"}},
      {},
  };
  const wchar_t* watched[] = {L"ANTHROPIC_BASE_URL", L"ANTHROPIC_CUSTOM_HEADERS",
                              L"_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL", L"ENABLE_TOOL_SEARCH"};
  for (const std::optional<std::string>& config : configs) {
    for (const environmentChanges& inherited : inheritances) {
      SCOPED_TRACE(config ? config->substr(0, 120) : "no file");
      versionDirectory version;
      const outcome result = runWith(version, config, inherited);
      ASSERT_TRUE(result.ended);
      EXPECT_EQ(result.exitCode, childStatus);
      ASSERT_EQ(messagesOf(result).size(), 1u) << result.errors;
      EXPECT_EQ(messagesOf(result)[0].rfind(routingOff, 0), 0u) << result.errors;
      ASSERT_TRUE(result.record);
      for (const wchar_t* name : watched) {
        SCOPED_TRACE(utf8(name));
        const auto found = inherited.find(name);
        EXPECT_EQ(result.record->env(name),
                  found == inherited.end() ? std::nullopt : found->second);
      }
    }
  }
}

// Unset, empty and "0" are off; any other value is on, and each run reads it once.
TEST(Routing, TheDiagnosticsSwitch) {
  const struct {
    std::optional<std::wstring> value;
    bool on;
  } cases[] = {
      {std::nullopt, false}, {L"", false}, {L"0", false},
      {L"00", true},         {L" ", true}, {L"false", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? utf8(*c.value).insert(0, "value [").append("]") : "unset");
    const environmentChanges changes = {{L"CLAUDE_DESKTOP_ENV_DIAGNOSTICS", c.value}};
    {
      versionDirectory version;
      const outcome routed = runWith(version, std::string(routedConfig), changes);
      const std::vector<std::string> messages = messagesOf(routed);
      ASSERT_EQ(messages.size(), c.on ? 5u : 0u) << routed.errors;
      if (c.on) {
        EXPECT_EQ(messages[0], "build=2.0.5");
      }
      EXPECT_EQ(routed.exitCode, childStatus);
    }
    {
      versionDirectory version;
      const outcome unrouted_run = runWith(version, std::nullopt, changes);
      std::vector<std::string> expected = {routingOff + "no config file" + unrouted};
      if (c.on) expected.push_back("config path: " + utf8(version.configPath()));
      EXPECT_EQ(messagesOf(unrouted_run), expected);
      EXPECT_EQ(unrouted_run.exitCode, childStatus);
    }
  }
}

}  // namespace
}  // namespace e2e
