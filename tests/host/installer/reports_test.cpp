/*
 * Runs the installer's command line on a faked machine and compares its exit status and whole
 * output with a stored report. A case's layout fills a new fakeSystem with files, environment,
 * policy and session names; run() then takes the arguments, and output and errors are read after
 * it. The case's name also picks the expected file, so the two must be renamed together.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "fake_files.h"

// Each report of the installer as a fleet's tools read it, held byte for byte to its expected
// file in tests/common/installer_reports; the schema in docs/ is held to those same files.
namespace {

using namespace trampoline;
using installertest::console;
using installertest::fakeSystem;
using installertest::gui;
using installertest::program;

// The test hands these same bytes to the fakeSystem constructor, so 2.1.100 holds an exact match,
// while 2.1.200 is lower in the second number and 2.1.250 higher in the first.
const std::string trampolineBytes = installertest::trampolineOfBuild(0x00020000, 0x00050000);
const std::string realBytes = program(console, 600 * 1024, "claude code");
constexpr const char* confPath = "C:\\Users\\ann\\.murvo\\desktop\\gateway.conf";

// A user's folder of version directories with one in each state the files can be in.
void everyState(fakeSystem& sys) {
  sys.env["USERPROFILE"] = "C:\\Users\\ann";
  sys.disk.directory("C:\\cc");
  const auto version = [&](const char* name,
                           std::initializer_list<std::pair<const char*, std::string>> files) {
    const std::string dir = std::string("C:\\cc\\") + name;
    sys.disk.directory(dir);
    for (const auto& [file, bytes] : files) sys.disk.file(dir + "\\" + file, bytes);
  };
  version("2.1.100", {{"claude.exe", trampolineBytes}, {"claude.vendor.exe", realBytes}});
  version("2.1.200", {{"claude.exe", installertest::trampolineOfBuild(0x00020000, 0x00040000)},
                      {"claude.vendor.exe", realBytes}});
  version("2.1.250", {{"claude.exe", installertest::trampolineOfBuild(0x00020001, 0)},
                      {"claude.vendor.exe", realBytes}});
  // From here on one half of the pair is absent: the real program under its own name, then under
  // the vendor name, then a trampoline with no program beside it.
  version("2.1.300", {{"claude.exe", realBytes}});
  version("2.1.400", {{"claude.vendor.exe", realBytes}});
  version("2.1.500", {{"claude.exe", trampolineBytes}});
  version("2.1.600", {{"claude.exe", program(gui)}});
}

// Reads in binary so that line ends reach the comparison unchanged. A file that can't be opened
// yields an empty string, so a missing report shows up as a mismatch with the output.
std::string expected(const std::string& name) {
  std::ifstream in(std::string(INSTALLER_REPORTS_DIR) + "/" + name + ".json", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(InstallerReports, EachAsItsExpectedFile) {
  const struct {
    const char* name;
    std::function<void(fakeSystem&)> layout;
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {"status-every-state",
       [](fakeSystem& sys) {
         everyState(sys);
         sys.disk.file(confPath, "base_url = https://gw.example\nheader = X-Team: a\n");
       },
       {"status", "--json", "C:\\cc", "C:\\nowhere"},
       66},
      {"status-no-config",
       [](fakeSystem& sys) { everyState(sys); },
       {"status", "--json", "C:\\cc\\2.1.100"},
       78},
      {"status-closed-policy",
       [](fakeSystem& sys) {
         everyState(sys);
         sys.disk.file(confPath, "failure_policy = closed\nbase_url = http://gw.example\n");
       },
       {"status", "--json", "C:\\cc\\2.1.100"},
       78},
      {"install-dry-run",
       [](fakeSystem& sys) {
         everyState(sys);
         sys.disk.file(confPath, "base_url = https://gw.example\n");
       },
       {"install", "--dry-run", "--json", "C:\\cc"},
       1},
      {"repair-found-by-the-search",
       [](fakeSystem& sys) {
         // everyState() isn't used here, so the profile is set by hand. The arguments name no
         // folder: the installer must reach 2.1.351 through the environment, and the folder lies
         // under APPDATA, with nothing laid out under LOCALAPPDATA.
         sys.env["USERPROFILE"] = "C:\\Users\\ann";
         sys.env["APPDATA"] = "C:\\Users\\ann\\AppData\\Roaming";
         sys.env["LOCALAPPDATA"] = "C:\\Users\\ann\\AppData\\Local";
         sys.disk.file(confPath, "base_url = https://gw.example\n");
         const std::string folder = "C:\\Users\\ann\\AppData\\Roaming\\Claude\\claude-code";
         sys.disk.directory(folder);
         sys.disk.directory(folder + "\\2.1.351");
         sys.disk.file(folder + "\\2.1.351\\claude.exe", realBytes);
       },
       {"--json"},
       0},
      // Policy values in both keys, one of them ignored, and this session's watcher.
      {"status-policy-and-watcher",
       [](fakeSystem& sys) {
         everyState(sys);
         const std::string machineConf = "C:\\ProgramData\\Murvo\\gateway.conf";
         sys.disk.file(machineConf, "base_url = https://gw.example\n");
         // confPath isn't laid out in this case, so the path in the machine policy is what leads
         // to a base_url.
         sys.policy.setText(policyScope::machine, policyName::configFile, registryValue::kind::text,
                            machineConf);
         sys.policy.setText(policyScope::user, policyName::failurePolicy, registryValue::kind::text,
                            "sometimes");
         // One path serves as the file on disk and as the running program, so the two can be
         // matched.
         const std::string watcher = "C:\\Program Files\\Murvo Desktop\\murvo-desktop-repair.exe";
         sys.disk.file(watcher, installertest::programWithVersion(0x00020000, 0x00040000));
         sys.sessionNames.insert("MurvoDesktopRepair");
         sys.sessionPrograms = {watcher};
       },
       {"status", "--json", "C:\\cc\\2.1.100", "C:\\cc\\2.1.300"},
       1},
      // Routed, but a configured line is refused and another finds no room beside the
      // inherited lines.
      {"status-routed-incomplete",
       [](fakeSystem& sys) {
         everyState(sys);
         sys.disk.file(confPath,
                       "base_url = https://gw.example\nheader = Authorization: x\n"
                       "header = X-Team: a\n");
         std::string inherited;
         // Gives X-Inh-1 to X-Inh-32, a line each, which use up the room that X-Team would need.
         for (int i = 1; i <= 32; ++i) inherited += "X-Inh-" + std::to_string(i) + ": v\n";
         sys.env["ANTHROPIC_CUSTOM_HEADERS"] = inherited;
       },
       {"status", "--json", "C:\\cc\\2.1.100"},
       78},
  };
  for (const auto& c : cases) {
    fakeSystem sys(trampolineBytes);
    sys.env["USERNAME"] = "ann";
    sys.env["USERDOMAIN"] = "CORP";
    // The layout comes after the user names, so a case can override them, and before run(), which
    // works on what was laid out. EXPECT lets the remaining cases go on after a mismatch.
    c.layout(sys);
    EXPECT_EQ(sys.run(c.arguments), c.status) << c.name << ": " << sys.errors;
    EXPECT_EQ(sys.output, expected(c.name)) << c.name;
  }
}

}  // namespace
