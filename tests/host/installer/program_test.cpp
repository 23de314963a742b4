#include "installer/program.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/build_info.h"
#include "config/start_cases.h"
#include "fake_files.h"
#include "image/pe_image.h"

namespace {

using namespace trampoline;
using installertest::console;
using installertest::fakeSystem;
using installertest::program;

const std::string trampolineBytes = program(console, 4096, identificationMarker);
const std::string realBytes = program(console, 600 * 1024, "claude code");

// Claude Desktop's folder of versions: two not installed, one routed, and a folder that is
// no version directory.
// A user whose gateway.conf routes every start.
constexpr const char* confPath = "C:\\Users\\ann\\.murvo\\desktop\\gateway.conf";
void routingUser(fakeSystem& sys) {
  sys.env["USERPROFILE"] = "C:\\Users\\ann";
  sys.disk.file(confPath, "base_url = https://gw.example\n");
}

fakeSystem desktop() {
  fakeSystem sys(trampolineBytes);
  routingUser(sys);
  sys.disk.directory("C:\\cc");
  for (const char* version : {"C:\\cc\\2.1.300", "C:\\cc\\2.1.351"}) {
    sys.disk.directory(version);
    sys.disk.file(std::string(version) + "\\claude.exe", realBytes);
  }
  sys.disk.directory("C:\\cc\\2.1.400");
  sys.disk.file("C:\\cc\\2.1.400\\claude.exe", trampolineBytes);
  sys.disk.file("C:\\cc\\2.1.400\\claude.vendor.exe", realBytes);
  sys.disk.directory("C:\\cc\\logs");
  return sys;
}

TEST(RunInstaller, StatusInstallAndUninstallOverAFolderOfVersions) {
  fakeSystem sys = desktop();
  EXPECT_EQ(sys.run({"status", "C:\\cc"}), 1);
  EXPECT_EQ(sys.output,
            "not installed: C:\\cc\\2.1.300: claude.exe is Claude Code without the trampoline: "
            "install puts it in place\n"
            "not installed: C:\\cc\\2.1.351: claude.exe is Claude Code without the trampoline: "
            "install puts it in place\n"
            "routed: C:\\cc\\2.1.400\n");

  sys.output.clear();
  EXPECT_EQ(sys.run({"install", "--dry-run", "C:\\cc"}), 0);
  EXPECT_EQ(sys.output,
            "would install: C:\\cc\\2.1.300 (not installed, would then be routed)\n"
            "would install: C:\\cc\\2.1.351 (not installed, would then be routed)\n"
            "nothing to do: C:\\cc\\2.1.400 (routed)\n");
  EXPECT_EQ(sys.disk.changes, std::vector<std::string>());

  sys.output.clear();
  EXPECT_EQ(sys.run({"C:\\cc"}), 0);  // no command: repair
  EXPECT_EQ(sys.output,
            "installed: C:\\cc\\2.1.300 (not installed, now routed)\n"
            "installed: C:\\cc\\2.1.351 (not installed, now routed)\n"
            "nothing to do: C:\\cc\\2.1.400 (routed)\n");
  sys.output.clear();
  EXPECT_EQ(sys.run({"status", "C:\\cc"}), 0);

  sys.output.clear();
  EXPECT_EQ(sys.run({"uninstall", "C:\\cc\\2.1.300", "C:\\cc\\2.1.351"}), 0);
  EXPECT_EQ(sys.output,
            "uninstalled: C:\\cc\\2.1.300 (routed, now not installed)\n"
            "uninstalled: C:\\cc\\2.1.351 (routed, now not installed)\n");
  EXPECT_EQ(sys.disk.bytesAt("C:\\cc\\2.1.300\\claude.exe"), realBytes);
  EXPECT_EQ(sys.errors, "");
}

TEST(RunInstaller, VersionIsTheProjectsAndLooksAtNothing) {
  fakeSystem sys = desktop();
  EXPECT_EQ(sys.run({"--version", "C:\\cc"}), 0);
  EXPECT_EQ(sys.output,
            "murvo-desktop-install " TRAMPOLINE_VERSION " (build " TRAMPOLINE_BUILD_ID ")\n");
  EXPECT_EQ(sys.disk.changes, std::vector<std::string>());
  sys.outputFails = true;
  EXPECT_EQ(sys.run({"--version"}), 74);
  EXPECT_NE(sys.errors.find("could not write the version"), std::string::npos) << sys.errors;
}

TEST(RunInstaller, ExitStatusesAnAdministratorCanActOn) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> env;
    int status;
    const char* errors;  // a part of standard error
  } cases[] = {
      // Without a DIR or the variable, Claude Desktop's own folders; with no profile to look
      // in, nothing is found.
      {"no DIR, no variable, no profile",
       {"status"},
       {},
       66,
       "found no version directory of Claude Desktop: APPDATA and LOCALAPPDATA are not set"},
      {"no command, no DIR", {}, {}, 66, "pass the folder that holds the version directories"},
      {"variable of blanks", {}, {{"MURVO_DESKTOP_VERSIONS", " ; ;"}}, 64, "lists no directory"},
      {"the variable, quoted and with empty entries",
       {"status"},
       {{"MURVO_DESKTOP_VERSIONS", ";\"C:\\cc\\2.1.400\";;"}},
       0,
       ""},
      {"the variable's list",
       {"status"},
       {{"MURVO_DESKTOP_VERSIONS", " C:\\cc\\2.1.400 ;"}},
       0,
       ""},
      {"the variable, not routed",
       {"status"},
       {{"MURVO_DESKTOP_VERSIONS", "C:\\cc\\2.1.400;C:\\cc\\2.1.300"}},
       1,
       ""},
      {"unknown option", {"install", "--force", "C:\\cc"}, {}, 64, "unknown option \"--force\""},
      {"dry status", {"status", "--dry-run", "C:\\cc"}, {}, 64, "--dry-run goes with"},
      {"a DIR that is not there",
       {"status", "C:\\cc\\2.1.400", "C:\\nowhere"},
       {},
       66,
       "murvo-desktop-install: cannot read C:\\nowhere: the folder does not exist\n"},
      {"a file as DIR",
       {"status", "C:\\cc\\2.1.400\\claude.exe"},
       {},
       66,
       "murvo-desktop-install: C:\\cc\\2.1.400\\claude.exe is a file, not a folder\n"},
      // The variable as a policy writes it, and folders of it that are not there yet.
      {"the variable's references expanded",
       {"status"},
       {{"MURVO_DESKTOP_VERSIONS", "%DESKTOP%\\2.1.400"}, {"DESKTOP", "C:\\cc"}},
       0,
       ""},
      {"a listed folder not there yet",
       {"status"},
       {{"MURVO_DESKTOP_VERSIONS", "C:\\later;C:\\cc\\2.1.400"}},
       0,
       "murvo-desktop-install: cannot read C:\\later: the folder does not exist (skipped)\n"},
      {"no listed folder there",
       {"install"},
       {{"MURVO_DESKTOP_VERSIONS", "C:\\later;%NOT_SET%\\cc"}},
       66,
       "found no version directory of Claude Desktop: looked in C:\\later and %NOT_SET%\\cc;"},
      {"a listed folder without version directories",
       {"status"},
       {{"MURVO_DESKTOP_VERSIONS", "C:\\cc\\logs;C:\\cc\\2.1.400"}},
       0,
       "C:\\cc\\logs holds no version directory"},
      {"no version directory", {"status", "C:\\cc\\logs"}, {}, 66, "holds no version directory"},
      // A command word or a Windows-style option where a DIR goes: nothing is done at all.
      {"a command after a DIR",
       {"status", "C:\\cc\\2.1.400", "status"},
       {},
       64,
       "\"status\" stands where a DIR goes"},
      {"a command after a DIR, without one before",
       {"C:\\cc", "uninstall"},
       {},
       64,
       "\"uninstall\" stands where a DIR goes"},
      {"/dry-run", {"install", "/dry-run", "C:\\cc"}, {}, 64, "options are written --dry-run"},
      {"/json", {"uninstall", "/json", "C:\\cc"}, {}, 64, "options are written --json"},
      {"an option after the DIRs", {"install", "C:\\cc", "--force"}, {}, 64, "unknown option"},
      {"an empty DIR", {"install", ""}, {}, 64, "an empty DIR"},
      {"an empty DIR among others", {"C:\\cc", ""}, {}, 64, "an empty DIR"},
      {"a control character in a DIR",
       {"status", "C:\\no\nwhere"},
       {},
       66,
       "cannot read \"C:\\\\no\\nwhere\": the folder does not exist"},
      {"help", {"--help"}, {}, 0, ""},
      {"a mistyped command", {"instal", "C:\\cc"}, {}, 64, "\"instal\" is neither a command"},
  };
  for (const auto& c : cases) {
    fakeSystem sys = desktop();
    for (const auto& [name, value] : c.env) sys.env[name] = value;
    EXPECT_EQ(sys.run(c.arguments), c.status) << c.name;
    EXPECT_NE(sys.errors.find(c.errors), std::string::npos) << c.name << ": " << sys.errors;
    EXPECT_EQ(sys.disk.changes, std::vector<std::string>()) << c.name;
  }
}

// As the trampoline's repair line asks: the installer with nothing named repairs the version
// directories of both kinds of Claude Desktop install, and names the folders it took.
TEST(RunInstaller, WithNothingNamedItRepairsClaudeDesktopsOwnFolders) {
  fakeSystem sys(trampolineBytes);
  const std::string direct = "C:\\Users\\u\\AppData\\Roaming\\Claude\\claude-code";
  const std::string packages = "C:\\Users\\u\\AppData\\Local\\Packages";
  const std::string packaged = packages + "\\Claude_pzs8\\LocalCache\\Roaming\\Claude\\claude-code";
  routingUser(sys);
  sys.env["APPDATA"] = "C:\\Users\\u\\AppData\\Roaming";
  sys.env["LOCALAPPDATA"] = "C:\\Users\\u\\AppData\\Local";
  for (const std::string& folder : {direct, packages, packages + "\\Claude_pzs8", packaged}) {
    sys.disk.directory(folder);
  }
  for (const std::string& version : {direct + "\\2.1.351", packaged + "\\2.1.300"}) {
    sys.disk.directory(version);
    sys.disk.file(version + "\\claude.exe", realBytes);
  }
  EXPECT_EQ(sys.run({}), 0) << sys.errors;
  EXPECT_EQ(sys.output, "installed: " + direct + "\\2.1.351 (not installed, now routed)\n" +
                            "installed: " + packaged + "\\2.1.300 (not installed, now routed)\n");
  sys.output.clear();
  EXPECT_EQ(sys.run({"status", "--json"}), 0);
  EXPECT_NE(sys.output.find("\"folders\":[{\"path\":\"C:\\\\Users\\\\u\\\\AppData\\\\Roaming\\\\"
                            "Claude\\\\claude-code\",\"taken\":\"search\",\"exists\":true},"),
            std::string::npos)
      << sys.output;

  // Neither folder there: nothing to route for this user, which a detection rule and a
  // remediation both take for done; the line says where it looked, and where the repair
  // program's log is.
  fakeSystem bare(trampolineBytes);
  bare.env = sys.env;
  for (const char* what : {"status", "repair", "uninstall"}) {
    bare.errors.clear();
    EXPECT_EQ(bare.run({what}), 0) << what;
    EXPECT_EQ(bare.errors.rfind("murvo-desktop-install: found no version directory of Claude "
                                "Desktop: looked in " +
                                    direct + " and " + packages +
                                    "\\Claude_*\\LocalCache\\Roaming\\Claude\\claude-code; "
                                    "nothing to route for this user\n",
                                0),
              0u)
        << what << ": " << bare.errors;
  }
  EXPECT_EQ(bare.errors.find("repair program's log"), std::string::npos);
  bare.errors.clear();
  bare.run({"status"});
  EXPECT_NE(bare.errors.find("murvo-desktop-install: the repair program's log: "
                             "C:\\Users\\u\\AppData\\Local\\Murvo\\Desktop\\repair.log\n"),
            std::string::npos)
      << bare.errors;
}

TEST(RunInstaller, AnInstallerWithoutItsTrampolineTouchesNothing) {
  fakeSystem sys("");
  sys.disk = desktop().disk;
  EXPECT_EQ(sys.run({"install", "C:\\cc"}), 70);
  EXPECT_EQ(sys.errors,
            "murvo-desktop-install: this installer is damaged: it carries no trampoline\n");
  EXPECT_EQ(sys.disk.changes, std::vector<std::string>());
}

TEST(RunInstaller, ADirectoryAnotherInstallerHoldsIsLeftAlone) {
  fakeSystem sys = desktop();
  sys.disk.lockHeld = true;
  EXPECT_EQ(sys.run({"install", "C:\\cc\\2.1.300"}), 1);
  EXPECT_EQ(sys.output,
            "failed: C:\\cc\\2.1.300 (not installed): another installer is "
            "working in this directory; try again\n");
  EXPECT_EQ(sys.disk.changes, std::vector<std::string>());
}

// A claude.exe still arriving is never taken for Claude Code: not one that a writer holds and
// lets no reader in, nor one shorter than its own headers say.
TEST(RunInstaller, AClaudeExeStillArrivingIsLeftAsItIs) {
  std::string cut = imagetest::imageHead({{{0x400, 600 * 1024}}});
  cut.resize(300 * 1024, 'c');
  const struct {
    const char* name;
    std::string bytes;
    bool writerKeepsOut;
    const char* why;
  } cases[] = {
      {"shorter than its headers say", cut, false,
       "it is shorter than its own headers say: still being written, or cut short"},
      {"held by a writer", realBytes, true, "another program is writing it"},
  };
  for (const auto& c : cases) {
    fakeSystem sys = desktop();
    const std::string exe = "C:\\cc\\2.1.300\\claude.exe";
    sys.disk.file(exe, c.bytes);
    if (c.writerKeepsOut) sys.disk.writing.insert(exe);
    sys.run({"install", "C:\\cc\\2.1.300"});
    EXPECT_EQ(sys.output,
              "refused, nothing written: C:\\cc\\2.1.300 (foreign): claude.exe cannot "
              "be read: left as it is (" +
                  std::string(c.why) + ")\n")
        << c.name;
    EXPECT_EQ(sys.disk.changes, std::vector<std::string>()) << c.name;
  }
}

TEST(RunInstaller, AFailedWriteSaysWhereItStopped) {
  fakeSystem sys = desktop();
  sys.disk.changesLeft = 1;  // the new trampoline is written, then nothing more
  EXPECT_EQ(sys.run({"install", "C:\\cc\\2.1.300"}), 1);
  EXPECT_EQ(sys.output,
            "failed: C:\\cc\\2.1.300 (not installed): could not rename C:\\cc\\2.1.300\\claude.exe "
            "to C:\\cc\\2.1.300\\claude.vendor.exe: ended\n");
  EXPECT_EQ(sys.disk.bytesAt("C:\\cc\\2.1.300\\claude.exe"), realBytes);
}

TEST(RunInstaller, AVersionFolderThatCannotBeListedIsReportedNeverDropped) {
  fakeSystem sys = desktop();
  sys.disk.directory("C:\\cc\\2.1.500");
  sys.disk.entries["C:\\cc\\2.1.500"].unreadable = true;
  EXPECT_EQ(sys.run({"install", "C:\\cc"}), 66);
  EXPECT_NE(sys.errors.find("cannot read C:\\cc\\2.1.500: Access is denied.\n"), std::string::npos)
      << sys.errors;
  // The others are installed all the same.
  EXPECT_EQ(sys.disk.bytesAt("C:\\cc\\2.1.300\\claude.exe"), trampolineBytes);
  sys.output.clear();
  EXPECT_EQ(sys.run({"status", "--json", "C:\\cc"}), 66);
  EXPECT_NE(sys.output.find("\"unreadable\":[{\"path\":\"C:\\\\cc\\\\2.1.500\""), std::string::npos)
      << sys.output;
}

// Only a write takes the lock: a directory that needs none, or is refused, is never written,
// not even by a lock file. What was found is looked at again under the lock.
TEST(RunInstaller, TheLockIsTakenOnlyForAWriteAndTheStateIsCheckedAgainUnderIt) {
  const std::string dir = "C:\\cc\\2.1.400";  // routed
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> files;  // put in the routed directory first
    size_t locks;
  } cases[] = {
      {"routed, install", {"install", dir}, {}, 0},
      {"routed, dry uninstall", {"uninstall", "--dry-run", dir}, {}, 0},
      {"foreign, install", {"install", dir}, {{"claude.exe", program(installertest::gui)}}, 0},
      {"broken, uninstall",
       {"uninstall", dir},
       {{"claude.exe", realBytes}, {"claude.vendor.exe", trampolineBytes}},
       0},
      {"routed with a leftover, install",
       {"install", dir},
       {{"claude.exe.murvo-old", trampolineBytes}},
       1},
      {"routed, uninstall", {"uninstall", dir}, {}, 1},
  };
  for (const auto& c : cases) {
    fakeSystem sys = desktop();
    for (const auto& [name, bytes] : c.files) sys.disk.file(dir + "\\" + name, bytes);
    sys.run(c.arguments);
    EXPECT_EQ(sys.disk.locksTaken, c.locks) << c.name;
    if (c.locks == 0) EXPECT_EQ(sys.disk.changes, std::vector<std::string>()) << c.name;
  }
  fakeSystem sys = desktop();
  const std::string gui = program(installertest::gui);
  // Claude Desktop puts a new claude.exe in place between the look and the lock.
  sys.disk.whenLocked = [&] { sys.disk.file("C:\\cc\\2.1.300\\claude.exe", gui); };
  EXPECT_EQ(sys.run({"install", "C:\\cc\\2.1.300"}), 1);
  EXPECT_EQ(sys.disk.changes, std::vector<std::string>());
  EXPECT_EQ(sys.output.rfind("refused, nothing written: C:\\cc\\2.1.300 (foreign)", 0), 0u)
      << sys.output;
}

// Something at one of the installer's own names that it did not leave there: status names it,
// and no write is made beside it. What a link leads to is never touched.
TEST(RunInstaller, AnObstacleAtTheInstallersOwnNamesIsNamedAndLeftAlone) {
  const std::string dir = "C:\\cc\\2.1.300";  // not installed
  const std::string claude = dir + "\\claude.exe";
  const std::string outside = "C:\\Users\\me\\notes.txt";
  using files = installertest::fakeFiles;
  const struct {
    const char* name;
    std::function<void(files&, const std::string&)> plant;
    const char* said;
  } cases[] = {
      {"claude.exe.murvo-new", [](files& f, const std::string& at) { f.directory(at); },
       "claude.exe.murvo-new is not a trampoline this installer was writing"},
      {"murvo-install.lock", [](files& f, const std::string& at) { f.directory(at); },
       "murvo-install.lock is not a lock an installer of this project left"},
      {"claude.exe.murvo-old", [](files& f, const std::string& at) { f.file(at, "notes"); },
       "claude.exe.murvo-old is not a trampoline"},
      {"claude.exe.murvo-new", [](files& f, const std::string& at) { f.file(at, realBytes); },
       "claude.exe.murvo-new is not a trampoline"},
      {"claude.exe.murvo-new",
       [&](files& f, const std::string& at) { f.plainLookingLink(at, outside); },
       "claude.exe.murvo-new is a link or reparse point"},
      {"claude.exe.murvo-new",
       [&](files& f, const std::string& at) { f.plainLookingLink(at, claude); },
       "claude.exe.murvo-new is a link or reparse point"},
      {"claude.exe.murvo-old", [&](files& f, const std::string& at) { f.hardLink(at, claude); },
       "claude.exe.murvo-old is claude.exe or claude.vendor.exe under another name"},
      {"murvo-install.lock",
       [&](files& f, const std::string& at) { f.plainLookingLink(at, outside); },
       "murvo-install.lock is a link or reparse point"},
      {"murvo-install.lock",
       [&](files& f, const std::string& at) { f.plainLookingLink(at, claude); },
       "murvo-install.lock is a link or reparse point"},
  };
  for (const auto& c : cases) {
    fakeSystem sys = desktop();
    sys.disk.file(outside, "the user's own");
    c.plant(sys.disk, dir + "\\" + c.name);
    const auto before = sys.disk.entries;
    EXPECT_EQ(sys.run({"status", dir}), 78) << c.name;
    EXPECT_NE(sys.output.find(c.said), std::string::npos) << c.name << ": " << sys.output;
    sys.output.clear();
    EXPECT_EQ(sys.run({"install", dir}), 1) << c.name;
    EXPECT_EQ(sys.output.rfind("refused, nothing written: " + dir + " (not installed): ", 0), 0u)
        << c.name << ": " << sys.output;
    EXPECT_NE(sys.output.find(c.said), std::string::npos) << c.name << ": " << sys.output;
    EXPECT_EQ(sys.disk.changes, std::vector<std::string>()) << c.name;
    EXPECT_EQ(sys.disk.locksTaken, 0u) << c.name;
    EXPECT_EQ(sys.disk.entries.size(), before.size()) << c.name;
    EXPECT_EQ(sys.disk.bytesAt(outside), "the user's own") << c.name;
    EXPECT_EQ(sys.disk.bytesAt(claude), realBytes) << c.name;
  }
}

// A file at the lock's name: one an installer holds means another is at work; one that no
// installer holds goes only when it holds what an installer writes there (a lock that
// outlived a power cut); anything else stays, and only an administrator can say what it is.
TEST(RunInstaller, AFileAtTheLocksNameGoesOnlyAsALockNoInstallerHolds) {
  const std::string dir = "C:\\cc\\2.1.300";  // not installed
  const std::string lock = dir + "\\murvo-install.lock";
  const std::string own(lockContent);
  const struct {
    const char* name;
    std::string bytes;
    bool held;
    int status, repair;
    bool stays;
    const char* said;  // a part of the repair's line
  } cases[] = {
      {"a lock left by a power cut", own, false, 1, 0, false, "installed: "},
      {"a lock an installer holds", own, true, 1, 1, true,
       "failed: C:\\cc\\2.1.300 (not installed): another installer is working in this "
       "directory; try again"},
      {"an empty file", "", false, 78, 0, true,
       "refused, nothing written: C:\\cc\\2.1.300 (not installed): claude.exe is Claude Code "
       "without the trampoline: install puts it in place; murvo-install.lock is not a lock an "
       "installer of this project left: left as it is; move it out of the way, then run the "
       "installer again"},
      {"a lock with more in it", own + "x", false, 78, 0, true, "refused, nothing written"},
  };
  for (const auto& c : cases) {
    fakeSystem sys = desktop();
    sys.disk.file(lock, c.bytes);
    if (c.held) sys.disk.writing.insert(lock);
    EXPECT_EQ(sys.run({"status", dir}), c.status) << c.name;
    sys.output.clear();
    EXPECT_EQ(sys.run({"repair", dir}), c.repair) << c.name;
    EXPECT_NE(sys.output.find(c.said), std::string::npos) << c.name << ": " << sys.output;
    EXPECT_EQ(sys.disk.bytesAt(lock).has_value(), c.stays) << c.name;
    if (c.stays) EXPECT_EQ(sys.disk.bytesAt(dir + "\\claude.exe"), realBytes) << c.name;
  }
  // Removal takes it too, where nothing else of this project is left.
  fakeSystem sys = desktop();
  sys.disk.file(lock, own);
  EXPECT_EQ(sys.run({"uninstall", dir}), 0) << sys.output;
  EXPECT_FALSE(sys.disk.bytesAt(lock));
}

TEST(RunInstaller, AReportThatCannotBeWrittenEndsWith74) {
  for (const bool json : {false, true}) {
    fakeSystem sys = desktop();
    sys.outputFails = true;
    std::vector<std::string> arguments{"install", "C:\\cc"};
    if (json) arguments.push_back("--json");
    EXPECT_EQ(sys.run(arguments), 74);
    EXPECT_EQ(sys.errors,
              "murvo-desktop-install: could not write the report: There is not enough space on "
              "the disk.\n");
  }
}

// Every start of the shared table, as status words a version directory whose trampoline is
// in place: the route its starts take in the environment status runs in, inherited headers
// included.
TEST(RunInstaller, StatusJudgesEveryStartAsTheTrampolineDoes) {
  for (const trampoline::testing::startCase& c : trampoline::testing::startCases()) {
    fakeSystem sys(trampolineBytes);
    sys.env["USERPROFILE"] = "C:\\Users\\ann";
    if (!c.inherited.empty()) sys.env["ANTHROPIC_CUSTOM_HEADERS"] = c.inherited;
    if (c.file) sys.disk.file(confPath, *c.file);
    if (c.closedByPolicy) {
      sys.policy.setText(policyScope::machine, policyName::failurePolicy, registryValue::kind::text,
                         "closed");
    }
    sys.disk.directory("C:\\cc");
    sys.disk.directory("C:\\cc\\2.1.400");
    sys.disk.file("C:\\cc\\2.1.400\\claude.exe", trampolineBytes);
    sys.disk.file("C:\\cc\\2.1.400\\claude.vendor.exe", realBytes);
    const int status = sys.run({"status", "C:\\cc\\2.1.400"});
    // A routed run that loses configured lines is the administrator's to mend, like any run
    // that is not routed.
    const bool whole = c.outcome == route::routed && c.lost.empty();
    const char* state = whole                         ? "routed: "
                        : c.outcome == route::routed  ? "routed, incomplete: "
                        : c.outcome == route::refused ? "refused: "
                                                      : "unrouted: ";
    EXPECT_TRUE(sys.output.starts_with(state)) << c.name << ": " << sys.output;
    EXPECT_EQ(status, whole ? 0 : 78) << c.name << ": " << sys.output;
    if (c.outcome != route::routed) {
      EXPECT_NE(sys.output.find(c.reason), std::string::npos) << c.name << ": " << sys.output;
    } else {
      // Each lost line named by its line and by the refused-name rule, never by more of it.
      for (const std::string& lost : c.lost) {
        const std::string number = lost.substr(0, lost.find(' '));
        EXPECT_NE(sys.output.find("line " + number), std::string::npos)
            << c.name << ": " << sys.output;
      }
    }
  }
}

}  // namespace

// Status and repair as a detection rule and its remediation: one version directory of each
// state, as Claude Desktop's folder holds it, under each verdict of the configuration.
namespace remediation {

using namespace trampoline::installer;
using installertest::fakeSystem;
using installertest::program;

const std::string folder = "C:\\Users\\ann\\AppData\\Roaming\\Claude\\claude-code";
const std::string dir = folder + "\\2.1.351";
const std::string older = installertest::trampolineOfBuild(0x00020000, 0x00040000);
const std::string newer = installertest::trampolineOfBuild(0x00020001, 0);

// What stands at one of the two names, as the installer tells them apart.
void put(fakeSystem& sys, const std::string& path, fileKind kind) {
  switch (kind) {
    case fileKind::absent:
      break;
    case fileKind::link:
      sys.disk.file("C:\\elsewhere.exe", realBytes);
      sys.disk.plainLookingLink(path, "C:\\elsewhere.exe");
      break;
    case fileKind::notAFile:
      sys.disk.directory(path);
      break;
    case fileKind::unreadable:
      sys.disk.file(path, realBytes);
      sys.disk.entries[path].unreadable = true;
      break;
    case fileKind::thisTrampoline:
      sys.disk.file(path, trampolineBytes);
      break;
    case fileKind::otherTrampoline:
      sys.disk.file(path, older);
      break;
    case fileKind::claudeCode:
      sys.disk.file(path, realBytes);
      break;
    case fileKind::otherFile:
      sys.disk.file(path, program(installertest::gui));
      break;
  }
}

// The configuration's verdicts, as the file each gives.
struct verdictFile {
  const char* name;
  std::optional<std::string> text;
};
const verdictFile verdicts[] = {
    {"routes", "base_url = https://gw.example\n"},
    {"routes without a line", "base_url = https://gw.example\nheader = Authorization: x\n"},
    {"no file", std::nullopt},
    {"no usable gateway", "base_url = http://gw.example\n"},
    {"closed, no gateway", "failure_policy = closed\n"},
};

fakeSystem user(const verdictFile& verdict) {
  fakeSystem sys(trampolineBytes);
  sys.env["USERPROFILE"] = "C:\\Users\\ann";
  sys.env["APPDATA"] = "C:\\Users\\ann\\AppData\\Roaming";
  if (verdict.text) sys.disk.file(confPath, *verdict.text);
  sys.disk.directory(folder);
  sys.disk.directory(dir);
  return sys;
}

// Wherever status says 1, repair ends with 0 and status then says 0; wherever it says 0 or
// the administrator's 78, repair has nothing to fix and ends with 0, and status says the same
// again. A repair cut short at any write ends with 1, and status then says 1. Over every pair
// of files, each beside a leftover, an obstacle or a lock that outlived its holder, under
// every verdict.
TEST(Remediation, WhereStatusSaysOneRepairMakesItSayZero) {
  const std::vector<std::pair<const char*, std::function<void(fakeSystem&)>>> besides = {
      {"nothing beside", [](fakeSystem&) {}},
      {"a set-aside trampoline",
       [](fakeSystem& sys) { sys.disk.file(dir + "\\claude.exe.murvo-old", older); }},
      {"something at the new trampoline's name",
       [](fakeSystem& sys) { sys.disk.file(dir + "\\claude.exe.murvo-new", "notes"); }},
      {"a lock that outlived its holder",
       [](fakeSystem& sys) {
         sys.disk.file(dir + "\\murvo-install.lock", std::string(lockContent));
       }},
  };
  for (int c = 0; c <= static_cast<int>(fileKind::otherFile); ++c) {
    for (int v = 0; v <= static_cast<int>(fileKind::otherFile); ++v) {
      if (c == 0 && v == 0) continue;  // no version directory at all
      for (const verdictFile& verdict : verdicts) {
        for (const auto& [beside, plant] : besides) {
          const std::string name = "claude.exe " + std::to_string(c) + ", claude.vendor.exe " +
                                   std::to_string(v) + ", " + verdict.name + ", " + beside;
          const auto layout = [&, plant = plant] {
            fakeSystem sys = user(verdict);
            put(sys, dir + "\\claude.exe", static_cast<fileKind>(c));
            put(sys, dir + "\\claude.vendor.exe", static_cast<fileKind>(v));
            plant(sys);
            return sys;
          };
          fakeSystem sys = layout();
          const int before = sys.run({"status"});
          ASSERT_TRUE(before == 0 || before == 1 || before == 78) << name << ": " << before;
          EXPECT_EQ(sys.run({"repair"}), 0) << name << ": " << sys.output;
          const int after = sys.run({"status"});
          EXPECT_EQ(after, before == 1 ? 0 : before) << name << ": " << sys.output;
          if (before != 1) continue;
          // Cut short before each of its writes in turn: it ends with 1 exactly where status
          // then says 1, and the next run finishes.
          for (size_t writes = 0; writes < sys.disk.changes.size(); ++writes) {
            fakeSystem cut = layout();
            cut.disk.changesLeft = writes;
            const int repaired = cut.run({"repair"});
            cut.disk.changesLeft.reset();
            const std::string at = name + ", cut after " + std::to_string(writes) + " writes";
            EXPECT_EQ(repaired, cut.run({"status"})) << at << ": " << cut.output;
            EXPECT_EQ(cut.run({"repair"}), 0) << at;
            EXPECT_EQ(cut.run({"status"}), 0) << at;
          }
        }
      }
    }
  }
}

}  // namespace remediation

namespace {

// A routed run that loses configured lines is routed, incomplete: the administrator's to mend,
// each line named by its number and the refused-name rule, never by its value.
TEST(RunInstaller, ARunThatLosesConfiguredLinesIsRoutedIncomplete) {
  fakeSystem sys = desktop();
  sys.disk.file(confPath,
                "base_url = https://gw.example\n"
                "header = Authorization: Bearer s3cr3t-one\n"
                "header = X-Team s3cr3t-two\n"
                "env = NOT_ALLOWED=s3cr3t-three\n");
  const std::string dir = "C:\\cc\\2.1.400";  // routed
  EXPECT_EQ(sys.run({"status", dir}), 78);
  EXPECT_EQ(sys.output,
            "routed, incomplete: " + dir +
                ": the trampoline is in place and every start is routed, but these configured "
                "lines do not reach Claude Code: header \"Authorization\" (line 2: refused by its "
                "rule), header on line 3 (refused by its rule), env \"NOT_ALLOWED\" (line 4: "
                "refused by its rule) (" +
                confPath + ")\n");
  sys.output.clear();
  EXPECT_EQ(sys.run({"status", "--json", dir}), 78);
  EXPECT_NE(sys.output.find("\"state\":\"routed-incomplete\""), std::string::npos) << sys.output;
  EXPECT_NE(sys.output.find("\"lost\":[{\"line\":2,\"kind\":\"header\",\"name\":\"Authorization\","
                            "\"why\":\"refused\"},{\"line\":3,\"kind\":\"header\",\"name\":null,"
                            "\"why\":\"refused\"},{\"line\":4,\"kind\":\"env\",\"name\":"
                            "\"NOT_ALLOWED\",\"why\":\"refused\"}]"),
            std::string::npos)
      << sys.output;
  // Nothing repair could mend: it ends with 0 and leaves the directory as it was.
  EXPECT_EQ(sys.run({"repair", dir}), 0);
  EXPECT_EQ(sys.disk.changes, std::vector<std::string>());
  EXPECT_EQ((sys.output + sys.errors).find("s3cr3t"), std::string::npos) << sys.output;
}

}  // namespace
