#include <gtest/gtest.h>

#include <algorithm>

#include "base/build_info.h"
#include "checker/check.h"
#include "checker/program.h"
#include "config/config_file.h"
#include "config/env_allowlist.h"
#include "e2e/harness.h"
#include "gateway_check/fixtures.h"
#include "http_headers/header_set.h"
#include "support/unix.h"
#include "worst_case_config.h"

// murvo-desktop-gateway-check on Windows, and what it says beside what the trampoline does.
namespace e2e {
namespace {

namespace checker = trampoline::checker;

constexpr DWORD childStatus = 9;  // the stand-in's, told apart from 1, 66 and 78

std::wstring fixture(const std::string& file) {
  return besideTestProgram(L"gateway_check\\") + testsupport::widen(file);
}

std::string bytesOf(const std::wstring& path) {
  return testsupport::readFile(path).value_or("(missing)");
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
}

// A Windows path as the text report quotes it, as Windows shows it.
std::string quoted(const std::wstring& path) {
  std::string text(1, '"');
  text += utf8(path);
  text += '"';
  return text;
}

// The same in JSON: its backslashes doubled.
std::string jsonQuoted(const std::wstring& path) {
  std::string text = quoted(path);
  replaceAll(text, "\\", "\\\\");
  return text;
}

// The report with the fixture's full path written as the expected reports have it: quoted
// in the file line and in JSON, as it is before each finding.
std::string asExpected(std::string report, const std::wstring& path, const std::string& file) {
  std::string shown_file(1, '"');
  shown_file += file;
  shown_file += '"';
  replaceAll(report, quoted(path), shown_file);
  replaceAll(report, jsonQuoted(path), shown_file);
  std::string prefix(1, '\n');
  prefix += utf8(path);
  prefix += ':';
  std::string file_prefix(1, '\n');
  file_prefix += file;
  file_prefix += ':';
  replaceAll(report, prefix, file_prefix);
  return report;
}

outcome runChecker(versionDirectory& version, const std::vector<std::wstring>& arguments) {
  std::vector<std::wstring> all{besideTestProgram(L"murvo-desktop-gateway-check.exe")};
  all.insert(all.end(), arguments.begin(), arguments.end());
  launch how;
  how.program = all.front();
  how.commandLine = commandLineOf(all);
  return version.run(how);
}

TEST(GatewayCheckE2E, ReportsEveryFixtureAsExpectedWithItsStatus) {
  versionDirectory version(false);
  for (const gatewayfixtures::fixture& f : gatewayfixtures::all) {
    const std::string file = std::string(f.name) + ".conf";
    const std::wstring path = fixture(file);
    const outcome text = runChecker(version, {path});
    EXPECT_EQ(text.exitCode, static_cast<DWORD>(f.status)) << f.name;
    EXPECT_EQ(asExpected(text.output, path, file), bytesOf(fixture(std::string(f.name) + ".out")))
        << f.name;
    EXPECT_EQ(text.errors, "") << f.name;
    const outcome json = runChecker(version, {L"--json", path});
    EXPECT_EQ(asExpected(json.output, path, file), bytesOf(fixture(std::string(f.name) + ".json")))
        << f.name;
  }
}

TEST(GatewayCheckE2E, FindsTheFileAsTheTrampolineDoesAndSaysWhyItCannotBeRead) {
  versionDirectory version(false);
  const std::wstring conf = version / L"found.conf";
  ASSERT_TRUE(testsupport::writeFile(conf, "base_url = https://gateway.example\n"));
  launch how;
  how.program = besideTestProgram(L"murvo-desktop-gateway-check.exe");
  how.commandLine = commandLineOf({how.program});
  how.environment[L"MURVO_DESKTOP_CONF"] = conf;
  outcome found = version.run(how);
  EXPECT_EQ(found.exitCode, 0u);
  EXPECT_EQ(
      found.output.rfind("looked at: MURVO_DESKTOP_CONF (set)\nfile: " + quoted(conf) + "\n", 0),
      0u)
      << found.output;

  how.environment[L"MURVO_DESKTOP_CONF"] = std::nullopt;
  how.environment[L"USERPROFILE"] = version.path();
  outcome missing = version.run(how);
  EXPECT_EQ(missing.exitCode, 66u);
  const std::wstring expected_path = version.path() + L"\\.murvo\\desktop\\gateway.conf";
  EXPECT_NE(missing.output.find("file: " + quoted(expected_path) + "\n" + utf8(expected_path) +
                                ": error: cannot read it: no config file\n"),
            std::string::npos)
      << missing.output;

  const outcome folder = runChecker(version, {version.path()});
  EXPECT_EQ(folder.exitCode, 66u);
  EXPECT_NE(folder.output.find(": error: cannot read it: config is not a regular file\n"),
            std::string::npos);

  const outcome usage = runChecker(version, {L"--bogus"});
  EXPECT_EQ(usage.exitCode, 64u);
  EXPECT_EQ(usage.output, "");
  EXPECT_NE(usage.errors.find("unknown option --bogus"), std::string::npos);
}

// What a Windows administrator types: "/?" is the help, not a path; --version names the build.
TEST(GatewayCheckE2E, AnswersHelpAndVersionAsAWindowsToolDoes) {
  versionDirectory version(false);
  for (const wchar_t* help : {L"/?", L"-h", L"--help"}) {
    const outcome said = runChecker(version, {help});
    EXPECT_EQ(said.exitCode, 0u);
    EXPECT_EQ(said.output.rfind("usage: murvo-desktop-gateway-check ", 0), 0u) << said.output;
  }
  const outcome said = runChecker(version, {L"--version"});
  EXPECT_EQ(said.exitCode, 0u);
  EXPECT_EQ(said.output,
            "murvo-desktop-gateway-check " TRAMPOLINE_VERSION " (build " TRAMPOLINE_BUILD_ID ")\n");
}

// "-" reads standard input: here a UTF-16 file as Windows PowerShell 5 pipes one.
TEST(GatewayCheckE2E, ChecksStandardInputForADash) {
  versionDirectory version(false);
  const std::wstring conf = fixture("utf16le_closed.conf");
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE input = CreateFileW(conf.c_str(), GENERIC_READ, FILE_SHARE_READ, &inheritable,
                             OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(input, INVALID_HANDLE_VALUE);
  launch how;
  how.program = besideTestProgram(L"murvo-desktop-gateway-check.exe");
  how.commandLine = commandLineOf({how.program, L"-"});
  how.input = input;
  const HANDLE process = version.start(how);
  CloseHandle(input);
  const outcome said = version.finish(process);
  EXPECT_EQ(said.exitCode, 0u);
  std::string expected = bytesOf(fixture("utf16le_closed.out"));
  replaceAll(expected, "\"utf16le_closed.conf\"", "\"<stdin>\"");
  EXPECT_EQ(said.output, expected);
}

// The names of the lines of a child's ANTHROPIC_CUSTOM_HEADERS.
std::vector<std::string> headerNamesOf(const std::optional<std::wstring>& value) {
  std::vector<std::string> names;
  if (!value || value->empty()) return names;
  for (const std::string& line : linesOf(utf8(*value))) {
    names.emplace_back(trampoline::headerName(line));
  }
  return names;
}

void expectAgreement(versionDirectory& version, const std::string& name, const std::string& text,
                     const std::wstring& path) {
  launch how = version.trampoline({L"--print", L"hello"});
  how.environment[L"MURVO_DESKTOP_CONF"] = path;
  how.environment[L"STAND_IN_EXIT"] = std::to_wstring(childStatus);
  DeleteFileW((version / L"record.txt").c_str());  // the record of the run before
  const outcome run = version.run(how);
  // Read as both programs read a file's bytes; UTF-16 that is not well formed is unreadable,
  // which leaves the run unrouted whatever the text holds.
  // The report points into the text it was given, which therefore lives as long as it.
  const trampoline::result<std::string> read = trampoline::configText(text);
  if (!read.ok()) {
    EXPECT_EQ(run.exitCode, childStatus) << name;
    ASSERT_TRUE(run.record) << name;
    EXPECT_FALSE(run.record->env(L"ANTHROPIC_BASE_URL").has_value()) << name;
    return;
  }
  const checker::report said = checker::checkText(read.value());

  if (said.outcome == trampoline::route::refused) {
    EXPECT_EQ(run.exitCode, 78u) << name;
    EXPECT_FALSE(run.record) << name;
    return;
  }
  EXPECT_EQ(run.exitCode, childStatus) << name;
  ASSERT_TRUE(run.record) << name;
  const bool routed = said.outcome == trampoline::route::routed;
  const std::optional<std::wstring> url = run.record->env(L"ANTHROPIC_BASE_URL");
  EXPECT_EQ(url.has_value(), routed) << name;
  if (routed && url) {
    EXPECT_EQ(utf8(*url), said.baseURL) << name;
  }

  const std::vector<std::string> expected_headers(said.headerNames.begin(), said.headerNames.end());
  EXPECT_EQ(headerNamesOf(run.record->env(L"ANTHROPIC_CUSTOM_HEADERS")),
            routed ? expected_headers : std::vector<std::string>{})
      << name;
  for (std::string_view allowed : trampoline::envAllowlist) {
    const bool said_set = routed && std::find(said.envNames.begin(), said.envNames.end(),
                                              allowed) != said.envNames.end();
    EXPECT_EQ(run.record->env(testsupport::widen(std::string(allowed))).has_value(), said_set)
        << name << " " << allowed;
  }
}

// Lines inherited in ANTHROPIC_CUSTOM_HEADERS go before the configured ones: given the same
// environment, the checker counts them as the hand-off merges them, and says so, where the
// configured lines alone would route.
TEST(GatewayCheckE2E, CountsInheritedHeaderLinesAsTheTrampolineMergesThem) {
  versionDirectory version;
  std::string conf = "base_url = https://gateway.example/v1\nfailure_policy = closed\n";
  for (int i = 1; i <= 6; ++i) {
    conf += "header = X-Conf-" + std::to_string(i) + ": " + std::string(4000, 'v') + "\n";
  }
  std::wstring inherited;
  for (int i = 1; i <= 3; ++i) {
    inherited += L"X-Inherited-" + std::to_wstring(i) + L": " + std::wstring(4000, L'v') + L"\n";
  }
  version.writeConfig(conf);

  launch alone = version.trampoline({L"--print"});
  alone.environment[L"STAND_IN_EXIT"] = std::to_wstring(childStatus);
  EXPECT_EQ(version.run(alone).exitCode, childStatus);
  launch merged = alone;
  merged.environment[L"ANTHROPIC_CUSTOM_HEADERS"] = inherited;
  const outcome run = version.run(merged);
  EXPECT_EQ(run.exitCode, 78u) << run.errors;

  launch check;
  check.program = besideTestProgram(L"murvo-desktop-gateway-check.exe");
  check.commandLine = commandLineOf({check.program, version.configPath()});
  EXPECT_EQ(version.run(check).exitCode, 0u);
  check.environment[L"ANTHROPIC_CUSTOM_HEADERS"] = inherited;
  const outcome said = version.run(check);
  EXPECT_EQ(said.exitCode, 78u) << said.output;
  EXPECT_NE(said.output.find("(with the 3 inherited ANTHROPIC_CUSTOM_HEADERS lines of this "
                             "environment): a run refuses to start (status 78)"),
            std::string::npos)
      << said.output;
}

// Inherited lines that alone join past what a variable holds, beside a file that admits no
// header line: the trampoline refuses under a closed policy and starts the child under an
// open one, and the checker says the same of the file as a whole, without a line to blame.
TEST(GatewayCheckE2E, InheritedLinesTooLongByThemselvesAreJudgedAsTheTrampolineTakesThem) {
  std::wstring inherited;
  for (int i = 1; i <= 9; ++i) {
    inherited += L"X-Inherited-" + std::to_wstring(i) + L": " + std::wstring(4000, L'v') + L"\n";
  }
  for (const bool closed : {true, false}) {
    versionDirectory version;
    version.writeConfig(std::string("base_url = https://gateway.example/v1\n") +
                        (closed ? "failure_policy = closed\n" : "") +
                        "header = Authorization: x\n");
    launch run = version.trampoline({L"--print"});
    run.environment[L"STAND_IN_EXIT"] = std::to_wstring(childStatus);
    run.environment[L"ANTHROPIC_CUSTOM_HEADERS"] = inherited;
    const outcome ran = version.run(run);
    EXPECT_EQ(ran.exitCode, closed ? 78u : childStatus) << closed << ran.errors;

    launch check;
    check.program = besideTestProgram(L"murvo-desktop-gateway-check.exe");
    check.commandLine = commandLineOf({check.program, version.configPath()});
    check.environment[L"ANTHROPIC_CUSTOM_HEADERS"] = inherited;
    const outcome said = version.run(check);
    EXPECT_EQ(said.exitCode, closed ? 78u : 1u) << closed << said.output;
    EXPECT_NE(said.output.find(": error: the header lines joined are "), std::string::npos)
        << said.output;
    EXPECT_NE(said.output.find(closed ? "a run would: refuse to start Claude Code (status 78)"
                                      : "the inherited ANTHROPIC_CUSTOM_HEADERS as it came"),
              std::string::npos)
        << said.output;
  }
}

// What the checker says a run does is what the trampoline does with the same file: the
// route, and the headers and variables the child receives.
TEST(GatewayCheckE2E, TheTrampolineDoesWhatTheCheckerSaysForEveryFixture) {
  versionDirectory version;
  for (const gatewayfixtures::fixture& f : gatewayfixtures::all) {
    const std::wstring path = fixture(std::string(f.name) + ".conf");
    expectAgreement(version, f.name, bytesOf(path), path);
  }
  const worstcase::config worst;
  ASSERT_TRUE(testsupport::writeFile(version.configPath(), worst.text));
  expectAgreement(version, "worst case", worst.text, version.configPath());
}

}  // namespace
}  // namespace e2e
