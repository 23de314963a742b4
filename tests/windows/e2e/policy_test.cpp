#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "platform/policy_values.h"
#include "support/unix.h"

// The machine's and the user's policy values on real starts. Every test here writes the one
// policy key the programs read, which all processes of the prefix (or of the machine) share,
// so these tests run alone (RUN_SERIAL in tests/windows/CMakeLists.txt) and leave no key
// behind, whatever their outcome.
namespace e2e {
namespace {

using testsupport::widen;
using trampoline::policyName;
using trampoline::policyValueNames;

constexpr DWORD childStatus = 9;  // the stand-in's, told apart from 78

// Owns what the tests write under both policy keys: there is none when it is made and none
// when it goes.
class policyKeys {
 public:
  policyKeys() { removeAll(); }
  ~policyKeys() { removeAll(); }
  policyKeys(const policyKeys&) = delete;
  policyKeys& operator=(const policyKeys&) = delete;

  // Sets one value; false, with the reason in why(), when the system refuses (on Windows
  // only an administrator may write these keys).
  bool set(HKEY root, policyName name, DWORD type, const std::wstring& value) {
    const std::wstring text(value.c_str(), value.size() + 1);  // with its NUL
    return open(root) && check(RegSetValueExW(key_[index(root)], wideName(name).c_str(), 0, type,
                                              reinterpret_cast<const BYTE*>(text.data()),
                                              static_cast<DWORD>(text.size() * sizeof(wchar_t))));
  }
  // The key alone, with no value in it.
  bool create(HKEY root) { return open(root); }
  const std::string& why() const { return why_; }

 private:
  static std::wstring keyPath() { return widen(trampoline::policyKey); }
  static std::wstring wideName(policyName name) {
    return widen(std::string(policyValueNames[static_cast<size_t>(name)]));
  }
  static size_t index(HKEY root) { return root == HKEY_LOCAL_MACHINE ? 0 : 1; }

  bool open(HKEY root) {
    HKEY& key = key_[index(root)];
    if (key != nullptr) return true;
    return check(RegCreateKeyExW(root, keyPath().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                 &key, nullptr));
  }
  bool check(LSTATUS status) {
    if (status == ERROR_SUCCESS) return true;
    why_ = "the policy key cannot be written here (error " + std::to_string(status) +
           "): on Windows only an administrator may";
    return false;
  }
  void removeAll() {
    for (HKEY& key : key_) {
      if (key != nullptr) RegCloseKey(key);
      key = nullptr;
    }
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      RegDeleteTreeW(root, keyPath().c_str());
      RegDeleteKeyW(root, keyPath().c_str());
      // The vendor's key too, when nothing else is in it.
      const std::wstring path = keyPath();
      RegDeleteKeyW(root, path.substr(0, path.rfind(L'\\')).c_str());
    }
  }

  HKEY key_[2] = {nullptr, nullptr};
  std::string why_;
};

#define SET_OR_SKIP(keys, ...) \
  if (!(keys).set(__VA_ARGS__)) GTEST_SKIP() << (keys).why()

outcome startOnce(versionDirectory& version, const environmentChanges& changes = {}) {
  launch how = version.trampoline({L"--print", L"hello"});
  how.environment[L"STAND_IN_EXIT"] = std::to_wstring(childStatus);
  for (const auto& [name, value] : changes) how.environment[name] = value;
  return version.run(how);
}

std::wstring gatewayOf(const outcome& result) {
  if (!result.record) return L"(no child)";
  return result.record->env(L"ANTHROPIC_BASE_URL").value_or(L"(unset)");
}

// Without a policy value a run is what it was before there were any: the same status, the
// same bytes on standard error, the same child; a key without values changes nothing.
TEST(PolicyValues, WithoutAnyValueEveryRunReadsAsBefore) {
  const struct {
    const char* name;
    std::optional<std::string> config;
    std::vector<std::string> messages;  // "{conf}" for gateway.conf's path
    DWORD status;
  } cases[] = {
      {"routed",
       "base_url = https://gateway.example\n",
       {"build=",
        "base_url=https://gateway.example header_lines=0 dropped_headers=0 "
        "oauth_present=no oauth_len=0 conf={conf}",
        "env=[]", "exec ", "id=MURVO-CLAUDE-TRAMPOLINE::do-not-remove::v1"},
       childStatus},
      {"no file",
       std::nullopt,
       {"Murvo routing is off for this session (no config file); starting Claude Code unrouted",
        "config path: {conf}"},
       childStatus},
      {"refused by the file",
       "failure_policy = closed\n",
       {"refusing to start Claude Code: no gateway url configured (failure_policy=closed)"},
       78},
  };
  const environmentChanges diagnostics = {{L"CLAUDE_DESKTOP_ENV_DIAGNOSTICS", L"1"}};
  for (const auto& c : cases) {
    versionDirectory version;
    if (c.config) version.writeConfig(*c.config);
    policyKeys keys;  // none, not even one left by an earlier run
    const outcome before = startOnce(version, diagnostics);
    if (!keys.create(HKEY_LOCAL_MACHINE) || !keys.create(HKEY_CURRENT_USER))
      GTEST_SKIP() << keys.why();
    const outcome with_empty_keys = startOnce(version, diagnostics);

    EXPECT_EQ(before.exitCode, c.status) << c.name;
    EXPECT_EQ(with_empty_keys.exitCode, before.exitCode) << c.name;
    EXPECT_EQ(with_empty_keys.errors, before.errors) << c.name;
    EXPECT_EQ(gatewayOf(with_empty_keys), gatewayOf(before)) << c.name;
    const std::vector<std::string> said = messagesOf(before);
    ASSERT_EQ(said.size(), c.messages.size()) << c.name << "\n" << before.errors;
    for (size_t i = 0; i < said.size(); ++i) {
      std::string expected = c.messages[i];
      if (const size_t at = expected.find("{conf}"); at != std::string::npos) {
        expected.replace(at, 6, utf8(version.configPath()));
        EXPECT_EQ(said[i], expected) << c.name;
      } else {
        EXPECT_EQ(said[i].rfind(expected, 0), 0u) << c.name << ": " << said[i];
      }
    }
  }
}

TEST(PolicyValues, ConfigFileNamesTheFileEveryRunReadsExpandedAsWindowsExpandsIt) {
  versionDirectory version;
  // The user's own choice, which the policy overrides.
  version.writeConfig("base_url = https://users-own.example\n");
  ASSERT_TRUE(
      testsupport::writeFile(version / L"policy.conf", "base_url = https://policy.example\n"));
  policyKeys keys;
  SET_OR_SKIP(keys, HKEY_CURRENT_USER, policyName::configFile, REG_EXPAND_SZ,
              L"%POLICY_TEST_DIR%\\policy.conf");
  const outcome result = startOnce(version, {{L"POLICY_TEST_DIR", version.path()}});
  EXPECT_EQ(result.exitCode, childStatus);
  EXPECT_EQ(gatewayOf(result), L"https://policy.example");
  EXPECT_EQ(result.errors, "");
}

TEST(PolicyValues, TheMachinesValueWinsOverTheUsers) {
  versionDirectory version;
  ASSERT_TRUE(testsupport::writeFile(version / L"user.conf", "base_url = https://user.example\n"));
  ASSERT_TRUE(
      testsupport::writeFile(version / L"machine.conf", "base_url = https://machine.example\n"));
  policyKeys keys;
  SET_OR_SKIP(keys, HKEY_CURRENT_USER, policyName::configFile, REG_SZ, version / L"user.conf");
  SET_OR_SKIP(keys, HKEY_LOCAL_MACHINE, policyName::configFile, REG_SZ, version / L"machine.conf");
  SET_OR_SKIP(keys, HKEY_CURRENT_USER, policyName::failurePolicy, REG_SZ, L"closed");
  SET_OR_SKIP(keys, HKEY_LOCAL_MACHINE, policyName::failurePolicy, REG_SZ, L"open");
  EXPECT_EQ(gatewayOf(startOnce(version)), L"https://machine.example");
  // The machine's open, over the user's closed: a file without a gateway starts unrouted.
  ASSERT_TRUE(testsupport::writeFile(version / L"machine.conf", "header = X-A: 1\n"));
  const outcome unrouted = startOnce(version);
  EXPECT_EQ(unrouted.exitCode, childStatus);
  EXPECT_EQ(gatewayOf(unrouted), L"(unset)");
}

TEST(PolicyValues, ClosedRefusesWhatWouldStartUnroutedAndSaysWhomToAsk) {
  const std::string refusing = "refusing to start Claude Code: ";
  const std::string closed_by_policy = " (FailurePolicy=closed)";
  const struct {
    const char* name;
    std::optional<std::string> config;
    std::wstring configFile;  // the ConfigFile value, when not empty
    std::string reason;
  } cases[] = {
      {"no file", std::nullopt, L"", "no config file"},
      {"no usable gateway", "base_url = ftp://gateway.example\n", L"",
       "gateway url must be https:// or a loopback http:// url"},
      {"the file's open is overruled", "failure_policy = open\n", L"", "no gateway url configured"},
      {"an ignored ConfigFile", "base_url = https://gateway.example\n", L"gateway.conf",
       "the ConfigFile policy is ignored"},
  };
  for (const auto& c : cases) {
    versionDirectory version;
    if (c.config) version.writeConfig(*c.config);
    policyKeys keys;
    SET_OR_SKIP(keys, HKEY_LOCAL_MACHINE, policyName::failurePolicy, REG_SZ, L"Closed");
    // A bell and a right-to-left override, which the line leaves out.
    SET_OR_SKIP(keys, HKEY_LOCAL_MACHINE, policyName::supportText, REG_SZ,
                L"Blocked? Ask IT\a on x1234\x202E");
    if (!c.configFile.empty()) {
      SET_OR_SKIP(keys, HKEY_LOCAL_MACHINE, policyName::configFile, REG_SZ, c.configFile);
    }
    const outcome result = startOnce(version);
    EXPECT_EQ(result.exitCode, 78u) << c.name;
    EXPECT_FALSE(result.record) << c.name << ": the child was started";
    std::vector<std::string> expected;
    if (!c.configFile.empty())
      expected.push_back("policy: ConfigFile from HKLM ignored: not an absolute path");
    expected.push_back(refusing + c.reason + closed_by_policy);
    expected.push_back("Blocked? Ask IT on x1234");
    EXPECT_EQ(messagesOf(result), expected) << c.name;
  }
}

// Without a support line of the administrator's, a start that a policy value kept from
// routing says that the organisation set it, and which file it looked for.
TEST(PolicyValues, WithoutASupportLineThePolicysOwnLineNamesTheFile) {
  const struct {
    const char* name;
    bool closed;      // FailurePolicy is closed
    bool policyFile;  // ConfigFile names missing.conf beside the version directory
    DWORD status;
    std::string first;   // the refusal or routing-off line
    std::string second;  // "{file}" for the file looked for
  } cases[] = {
      {"closed, no file", true, false, 78,
       "refusing to start Claude Code: no config file (FailurePolicy=closed)",
       "your organisation's policy requires Claude Code to go through its gateway; the config "
       "file looked for is {file}"},
      {"the policy's file is missing", false, true, childStatus,
       "Murvo routing is off for this session (no config file); starting Claude Code unrouted",
       "your organisation's policy names the config file of its gateway; the file looked for is "
       "{file}"},
  };
  for (const auto& c : cases) {
    versionDirectory version;
    const std::wstring missing = version / L"missing.conf";
    policyKeys keys;
    if (c.closed)
      SET_OR_SKIP(keys, HKEY_LOCAL_MACHINE, policyName::failurePolicy, REG_SZ, L"closed");
    if (c.policyFile) {
      SET_OR_SKIP(keys, HKEY_LOCAL_MACHINE, policyName::configFile, REG_SZ, missing);
    }
    const outcome result = startOnce(version);
    EXPECT_EQ(result.exitCode, c.status) << c.name;
    std::string second = c.second;
    second.replace(second.find("{file}"), 6, utf8(c.policyFile ? missing : version.configPath()));
    EXPECT_EQ(messagesOf(result), (std::vector<std::string>{c.first, second})) << c.name;
  }
}

TEST(PolicyValues, TheSupportLineFollowsTheUnroutedNotice) {
  versionDirectory version;
  policyKeys keys;
  SET_OR_SKIP(keys, HKEY_CURRENT_USER, policyName::supportText, REG_SZ,
              L"Questions: it@example.com");
  const outcome result = startOnce(version);
  EXPECT_EQ(result.exitCode, childStatus);
  EXPECT_TRUE(result.record);
  EXPECT_EQ(messagesOf(result),
            (std::vector<std::string>{"Murvo routing is off for this session (no config file); "
                                      "starting Claude Code unrouted",
                                      "Questions: it@example.com"}));
}

// The checker, run as a user would run it (no path), says what the trampoline then does.
TEST(PolicyValues, TheCheckerAgreesWithTheTrampolineUnderEachPolicy) {
  const struct {
    const char* name;
    std::optional<std::string> config;
    std::wstring failurePolicy;
    bool policyFile;  // ConfigFile names policy.conf, which routes
    DWORD checkerStatus;
    DWORD trampolineStatus;
  } cases[] = {
      {"closed, no file", std::nullopt, L"closed", false, 78, 78},
      {"open, no file", std::nullopt, L"open", false, 66, childStatus},
      {"closed, the policy's file routes", std::nullopt, L"closed", true, 0, childStatus},
      {"closed over the file's open", "failure_policy = open\n", L"closed", false, 78, 78},
      {"open, the file's closed", "failure_policy = closed\n", L"open", false, 78, 78},
  };
  for (const auto& c : cases) {
    versionDirectory version;
    if (c.config) version.writeConfig(*c.config);
    ASSERT_TRUE(
        testsupport::writeFile(version / L"policy.conf", "base_url = https://policy.example\n"));
    policyKeys keys;
    SET_OR_SKIP(keys, HKEY_LOCAL_MACHINE, policyName::failurePolicy, REG_SZ, c.failurePolicy);
    if (c.policyFile) {
      SET_OR_SKIP(keys, HKEY_LOCAL_MACHINE, policyName::configFile, REG_SZ,
                  version / L"policy.conf");
    }
    launch check;
    check.program = besideTestProgram(L"murvo-desktop-gateway-check.exe");
    check.commandLine = commandLineOf({check.program});
    check.environment[L"MURVO_DESKTOP_CONF"] = version.configPath();
    const outcome checked = version.run(check);
    EXPECT_EQ(checked.exitCode, c.checkerStatus) << c.name << "\n" << checked.output;
    EXPECT_NE(checked.output.find("policy: FailurePolicy from HKLM\n"), std::string::npos)
        << c.name << "\n"
        << checked.output;
    EXPECT_EQ(startOnce(version).exitCode, c.trampolineStatus) << c.name;
  }
}

// The installer's status, on a version directory the trampoline is in, says for each policy
// what every start there then does.
TEST(PolicyValues, StatusAgreesWithTheTrampolineUnderEachPolicy) {
  const struct {
    const char* name;
    std::optional<std::string> config;
    std::wstring failurePolicy;  // when not empty
    bool policyFile;             // ConfigFile names policy.conf, which routes
    const char* state;
  } cases[] = {
      {"closed, no file", std::nullopt, L"closed", false, "refused"},
      {"open, no file", std::nullopt, L"open", false, "unrouted"},
      {"closed over the file's open", "failure_policy = open\n", L"closed", false, "refused"},
      {"the policy's file routes, the user's does not", "header = X-A: 1\n", L"", true, "routed"},
      {"an ignored ConfigFile under the closed policy", "base_url = https://gateway.example\n",
       L"closed", false, "refused"},
  };
  for (const auto& c : cases) {
    versionDirectory version;
    if (c.config) version.writeConfig(*c.config);
    ASSERT_TRUE(
        testsupport::writeFile(version / L"policy.conf", "base_url = https://policy.example\n"));
    policyKeys keys;
    if (!c.failurePolicy.empty()) {
      SET_OR_SKIP(keys, HKEY_LOCAL_MACHINE, policyName::failurePolicy, REG_SZ, c.failurePolicy);
    }
    if (c.policyFile) {
      SET_OR_SKIP(keys, HKEY_CURRENT_USER, policyName::configFile, REG_SZ,
                  version / L"policy.conf");
    } else if (std::string(c.name).find("ignored") != std::string::npos) {
      SET_OR_SKIP(keys, HKEY_LOCAL_MACHINE, policyName::configFile, REG_SZ, L"policy.conf");
    }
    launch status;
    status.program = besideTestProgram(L"murvo-desktop-install.exe");
    status.commandLine = commandLineOf({status.program, L"status", version.path()});
    status.environment[L"MURVO_DESKTOP_CONF"] = version.configPath();
    const outcome said = version.run(status);
    EXPECT_EQ(said.output.substr(0, said.output.find(':')), c.state) << c.name << "\n"
                                                                     << said.output;
    if (std::string(c.state) == "refused") {
      EXPECT_NE(said.output.find("(FailurePolicy=closed by policy; "), std::string::npos)
          << c.name << "\n"
          << said.output;
    }

    const outcome started = startOnce(version);
    const std::string did = started.exitCode == 78             ? "refused"
                            : gatewayOf(started) == L"(unset)" ? "unrouted"
                                                               : "routed";
    EXPECT_EQ(did, c.state) << c.name << "\n" << started.errors;
  }
}

}  // namespace
}  // namespace e2e
