#include "repair/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>

#include "base/build_info.h"
#include "image/pe_image.h"
#include "installer/fake_files.h"

namespace {

using namespace trampoline;
using installertest::console;
using installertest::fakeSystem;
using installertest::program;

const std::string trampolineBytes = program(console, 4096, identificationMarker);
// Claude Code as it lies whole on disk: its one section ends where the file does.
const std::string claudeCode = [] {
  std::string bytes = imagetest::imageHead({{{0x400, 600 * 1024 - 0x400}}});
  bytes.resize(600 * 1024, 'c');
  return bytes;
}();

constexpr const char* programFile = "C:\\Program Files\\Murvo Desktop\\murvo-desktop-repair.exe";
// The names in the program's own folder are watched beside the version directories' folders.
const watchedFolder programFolder{"C:\\Program Files\\Murvo Desktop", false, true};
constexpr const char* localAppData = "C:\\Users\\u\\AppData\\Local";
constexpr const char* logFile = "C:\\Users\\u\\AppData\\Local\\Murvo\\Desktop\\repair.log";

// The watcher's system in memory: a clock that moves only when a wait lets time pass, the
// folders of the installer's fake files, and a script of what happens during each wait.
class fakeWatch final : public watchSystem, public logFiles {
 public:
  explicit fakeWatch(installertest::fakeFiles& files) : files_(files) {}
  using event = std::function<changeReport(fakeWatch&, std::optional<uint64_t> timeout)>;
  std::deque<event> script;  // once it is done, the watcher is asked to end
  std::vector<std::vector<watchedFolder>> armed;
  std::vector<std::optional<uint64_t>> timeouts;
  std::vector<uint64_t> holds;
  std::vector<std::string> running;
  bool nameHeld = false;
  std::vector<bool> claims;  // whether each claim of the name waited for its holder
  // The programs started to take the watcher's place, as "PROGRAM|COMMAND LINE", and how the
  // next one fares: it runs on, ends at once with this status, or cannot be started.
  std::vector<std::string> started;
  std::optional<uint32_t> successorEnds;
  bool successorFails = false;
  uint64_t clock = 0;
  std::string log;
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    for (size_t at = 0; at < log.size();) {
      const size_t end = log.find("\r\n", at);
      lines.push_back(log.substr(at + 25, end - at - 25));  // without the time
      at = end + 2;
    }
    return lines;
  }

  result<std::unique_ptr<folderWatch>> watch(const std::vector<watchedFolder>& folders) override {
    armed.push_back(folders);
    return std::unique_ptr<folderWatch>(new folderWatch);
  }
  result<changeReport> awaitChange(folderWatch&, std::optional<uint64_t> timeout_ms,
                                   uint64_t hold_ms) override {
    timeouts.push_back(timeout_ms);
    holds.push_back(hold_ms);
    if (script.empty()) return changeReport{wake::ending, {}, false};
    event next = std::move(script.front());
    script.pop_front();
    return next(*this, timeout_ms);
  }
  uint64_t steadyMilliseconds() override { return clock; }
  uint64_t utcFileTime() override { return 116444736000000000ull; }
  bool isFolder(const std::string& path) override {
    auto found = files_.entries.find(path);
    return found != files_.entries.end() &&
           (found->second.attributes & fileFacts::attributeDirectory) != 0;
  }
  result<std::vector<std::string>> runningProgramsNamed(std::string_view) override {
    return running;
  }
  result<std::unique_ptr<sessionClaim>> claimSessionName(std::string_view name,
                                                         bool awaitHolder) override {
    EXPECT_EQ(name, repair::watcherName);
    claims.push_back(awaitHolder);
    if (nameHeld) return std::unique_ptr<sessionClaim>();
    return std::unique_ptr<sessionClaim>(new sessionClaim);
  }
  result<std::string> programPath() override { return std::string(programFile); }
  result<std::unique_ptr<startedProgram>> startProgram(const std::string& path,
                                                       const std::string& line) override {
    started.push_back(path + "|" + line);
    if (successorFails) return error{"CreateProcessW: the file is in use"};
    struct successor final : startedProgram {
      std::optional<uint32_t> ends;
      std::optional<uint32_t> awaitEnd(uint64_t) override { return ends; }
    };
    auto one = std::make_unique<successor>();
    one->ends = successorEnds;
    return std::unique_ptr<startedProgram>(std::move(one));
  }
  logFiles& logs() override { return *this; }

  result<std::optional<uint64_t>> sizeOf(const std::string& path) override {
    if (path != logFile || log.empty()) return std::optional<uint64_t>();
    return std::optional<uint64_t>(log.size());
  }
  maybeError makeFolder(const std::string&) override { return std::nullopt; }
  maybeError append(const std::string& path, std::string_view bytes) override {
    EXPECT_EQ(path, logFile);
    log += bytes;
    return std::nullopt;
  }
  maybeError replace(const std::string&, const std::string&) override { return std::nullopt; }

 private:
  installertest::fakeFiles& files_;
};

// A wait in which time passes (the whole timeout) and nothing changes.
changeReport timePasses(fakeWatch& watch, std::optional<uint64_t> timeout) {
  EXPECT_TRUE(timeout) << "the watcher waits without a limit while a claude.exe arrives";
  watch.clock += timeout.value_or(0);
  return changeReport{wake::timedOut, {}, false};
}

// A wait that the system ends, naming what changed.
changeReport changed(std::vector<std::string> paths) {
  return changeReport{wake::changed, std::move(paths), false};
}

struct desktop;
int runRepair(desktop& d, const std::vector<std::string>& arguments);

struct desktop {
  fakeSystem sys{trampolineBytes};
  fakeWatch watch{sys.disk};
  desktop() {
    sys.env["LOCALAPPDATA"] = localAppData;
    // A user whose gateway.conf routes every start, so that a repaired directory is routed.
    sys.env["USERPROFILE"] = "C:\\Users\\u";
    sys.disk.file("C:\\Users\\u\\.murvo\\desktop\\gateway.conf", "base_url = https://gw.example\n");
    sys.disk.directory("C:\\cc");
    sys.disk.directory("C:\\cc\\1.0");
    sys.disk.file("C:\\cc\\1.0\\claude.exe", trampolineBytes);
    sys.disk.file("C:\\cc\\1.0\\claude.vendor.exe", claudeCode);
    sys.disk.directory("C:\\pkg");
    sys.disk.file(programFile, "the watcher's own program");
  }
  bool routed(const std::string& dir) const {
    return sys.disk.bytesAt(dir + "\\claude.exe") == trampolineBytes &&
           sys.disk.bytesAt(dir + "\\claude.vendor.exe") == claudeCode;
  }
};

int runRepair(desktop& d, const std::vector<std::string>& arguments) {
  return repair::runRepair(d.sys, d.sys.disk, trampolineBytes, d.watch, arguments);
}

TEST(RunRepair, TheWatcherRoutesAVersionOnlyOnceItsClaudeExeIsCompleteAndAFolderThatAppearsLater) {
  desktop d;
  // Claude Desktop's own folders, searched for as the installer searches: none is there yet.
  const std::string roaming = "C:\\Users\\u\\AppData\\Roaming";
  const std::string packages = std::string(localAppData) + "\\Packages";
  d.sys.env["APPDATA"] = roaming;
  auto& files = d.sys.disk;
  files.directory(roaming);
  files.directory(localAppData);
  files.directory(packages);
  const std::string package = packages + "\\Claude_pzs8sxrjxfjjc";
  const std::string later = package + "\\LocalCache\\Roaming\\Claude\\claude-code";
  const std::string dir = later + "\\2.1";
  const std::string exe = dir + "\\claude.exe";
  auto& script = d.watch.script;
  script.push_back([&](fakeWatch& w, std::optional<uint64_t> timeout) {
    EXPECT_FALSE(timeout) << "idle, it waits for a change alone";
    // Claude Desktop installed as a package and started for the first time.
    std::string at = package;
    files.directory(at);
    for (const char* below : {"\\LocalCache", "\\Roaming", "\\Claude", "\\claude-code"}) {
      files.directory(at += below);
    }
    w.clock += 5000;
    return changed({package});
  });
  script.push_back([&](fakeWatch& w, std::optional<uint64_t>) {
    files.directory(dir);
    files.file(exe, claudeCode.substr(0, 4096));
    files.writing.insert(exe);
    w.clock += 10;
    return changed({dir, exe});
  });
  for (int piece = 2; piece <= 4; ++piece) {
    script.push_back([&, piece](fakeWatch& w, std::optional<uint64_t> timeout) {
      EXPECT_FALSE(files.bytesAt(dir + "\\claude.vendor.exe")) << "routed while still written";
      EXPECT_LE(timeout.value_or(0), 400u);
      files.file(exe, claudeCode.substr(0, claudeCode.size() * piece / 4));
      files.entries[exe].lastWrite = piece;
      if (piece == 4) files.writing.erase(exe);  // the last piece, then closed
      w.clock += 300;
      return changed({exe, exe});
    });
  }
  // Looked at once per quiet period: the last piece is seen, then seen unchanged.
  script.push_back(timePasses);
  script.push_back(timePasses);
  ASSERT_EQ(runRepair(d, {"--watch"}), 0);
  EXPECT_TRUE(d.routed(dir));
  EXPECT_EQ(d.watch.armed.front(),
            (std::vector<watchedFolder>{{roaming, false}, {packages, false}, programFolder}));
  EXPECT_EQ(d.watch.armed.back(),
            (std::vector<watchedFolder>{
                {roaming, false}, {later, true}, {packages, false}, programFolder}));
  EXPECT_EQ(d.watch.logLines(),
            (std::vector<std::string>{
                "watching " + roaming + " until the folder below it appears",
                "watching " + packages + " for a packaged install",
                "watching " + later,
                dir + ": claude.exe is still being written; routed once it is complete",
                dir + ": claude.exe carries no signature: complete judged by its headers and "
                      "quiet alone",
                "installed: " + dir + " (not installed, now routed)",
            }));
  EXPECT_FALSE(d.watch.timeouts.back()) << "once routed, it waits for a change alone again";
}

TEST(RunRepair, TheWatcherTakesTheFoldersItIsGivenAndLeavesARoutedOneAlone) {
  desktop d;
  d.sys.env["MURVO_DESKTOP_VERSIONS"] = "C:\\cc;C:\\pkg\\later";
  d.watch.script.push_back([&](fakeWatch& w, std::optional<uint64_t>) {
    d.sys.disk.directory("C:\\pkg\\later");
    d.sys.disk.directory("C:\\pkg\\later\\3.0");
    d.sys.disk.file("C:\\pkg\\later\\3.0\\claude.exe", claudeCode);
    w.clock += 10;
    return changed({"C:\\pkg\\later"});
  });
  d.watch.script.push_back(timePasses);
  ASSERT_EQ(runRepair(d, {"--watch"}), 0);
  EXPECT_TRUE(d.routed("C:\\pkg\\later\\3.0"));
  EXPECT_EQ(d.watch.armed.front(),
            (std::vector<watchedFolder>{{"C:\\cc", true}, {"C:\\pkg", false}, programFolder}));
  const std::vector<std::string> lines = d.watch.logLines();
  ASSERT_EQ(lines.size(), 5u) << d.watch.log;
  EXPECT_EQ(lines[4], "installed: C:\\pkg\\later\\3.0 (not installed, now routed)");
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("C:\\cc\\1.0"), std::string::npos) << "the routed one is not touched";
  }
}

TEST(RunRepair, AClaudeExeAlreadyStartedIsRoutedForItsNextStartAndTheLogSaysSo) {
  desktop d;
  d.sys.disk.directory("C:\\cc\\2.1");
  d.sys.disk.file("C:\\cc\\2.1\\claude.exe", claudeCode);
  d.watch.running = {"c:\\CC\\2.1\\Claude.exe", "C:\\other\\claude.exe"};
  d.watch.script.push_back(timePasses);
  ASSERT_EQ(runRepair(d, {"--watch", "C:\\cc"}), 0);
  EXPECT_TRUE(d.routed("C:\\cc\\2.1"));
  const std::vector<std::string> lines = d.watch.logLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3],
            "C:\\cc\\2.1: Claude Desktop had started this claude.exe before it was routed: that "
            "session runs unrouted; its next start is routed");
}

// A signed claude.exe whose whole size is set first, then filled: waited for while it is not
// the file its signature states, routed once it is, the signer named.
TEST(RunRepair, ASignedClaudeExeIsRoutedOnlyOnceItIsTheFileItsSignatureStates) {
  std::ifstream in(std::string(SIGNED_FIXTURES_DIR) + "/signed-sha256.exe", std::ios::binary);
  const std::string signed_code{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(signed_code.empty());
  desktop d;
  auto& files = d.sys.disk;
  const std::string dir = "C:\\cc\\2.2", exe = dir + "\\claude.exe";
  files.directory(dir);
  // Its headers and most of its bytes, the rest still zeros.
  files.file(exe, signed_code.substr(0, 0x500) + std::string(signed_code.size() - 0x500, '\0'));
  files.entries[exe].lastWrite = 1;
  auto& script = d.watch.script;
  script.push_back(timePasses);  // the quiet period: read, not the file signed
  script.push_back([&](fakeWatch& w, std::optional<uint64_t> timeout) {
    EXPECT_FALSE(timeout) << "a file that is not the one signed is not looked at until it changes";
    EXPECT_FALSE(files.bytesAt(dir + "\\claude.vendor.exe")) << "routed before it was filled";
    files.file(exe, signed_code);
    files.entries[exe].lastWrite = 2;
    w.clock += 50;
    return changed({exe});
  });
  // Looked at once a quiet period after the last look, then proven once quiet again.
  script.push_back(timePasses);
  script.push_back(timePasses);
  ASSERT_EQ(runRepair(d, {"--watch", "C:\\cc"}), 0);
  EXPECT_EQ(files.bytesAt(dir + "\\claude.exe"), trampolineBytes);
  EXPECT_EQ(files.bytesAt(dir + "\\claude.vendor.exe"), signed_code);
  EXPECT_EQ(d.watch.logLines(),
            (std::vector<std::string>{
                "watching C:\\cc",
                dir + ": claude.exe is not the file its signature states (cut short, not yet "
                      "filled or changed); looked at again once it changes",
                dir + ": claude.exe is complete: its signature's SHA-256 digest is the file's; "
                      "signed by \"CN=Throwaway Test Signer, O=Murvo Test Signers, C=XX\"",
                "installed: " + dir + " (not installed, now routed)",
            }));
}

TEST(RunRepair, AWriteThatFailsIsTriedAgainLaterAndSaidEachTime) {
  desktop d;
  d.sys.disk.directory("C:\\cc\\2.1");
  d.sys.disk.file("C:\\cc\\2.1\\claude.exe", claudeCode);
  d.sys.disk.held.insert("C:\\cc\\2.1\\claude.exe");  // a scanner holds it
  d.watch.script.push_back(timePasses);               // the quiet period
  d.watch.script.push_back([&](fakeWatch& w, std::optional<uint64_t> timeout) {
    EXPECT_EQ(timeout, 10000u) << "the first retry";
    d.sys.disk.held.clear();
    w.clock += *timeout;
    return changeReport{wake::timedOut, {}, false};
  });
  d.watch.script.push_back(timePasses);  // the quiet period again
  ASSERT_EQ(runRepair(d, {"--watch", "C:\\cc"}), 0);
  EXPECT_TRUE(d.routed("C:\\cc\\2.1"));
  const std::vector<std::string> lines = d.watch.logLines();
  ASSERT_EQ(lines.size(), 5u) << d.watch.log;
  EXPECT_TRUE(lines[2].starts_with("failed: C:\\cc\\2.1 (not installed)")) << lines[2];
  EXPECT_EQ(lines[4], "installed: C:\\cc\\2.1 (not installed, now routed)");
}

TEST(RunRepair, TheVersionGoesToStandardOutputAndNothingElseHappens) {
  desktop d;
  EXPECT_EQ(runRepair(d, {"--version"}), 0);
  EXPECT_EQ(d.sys.output, versionLine(repair::programName));
  EXPECT_TRUE(d.watch.log.empty());
  d.sys.outputFails = true;
  EXPECT_EQ(runRepair(d, {"--version"}), 74) << "a version that is not written is no success";
}

TEST(RunRepair, ASecondWatcherInTheSessionEndsAtOnceWithZero) {
  desktop d;
  d.sys.disk.directory("C:\\cc\\2.1");
  d.sys.disk.file("C:\\cc\\2.1\\claude.exe", claudeCode);
  d.watch.nameHeld = true;
  EXPECT_EQ(runRepair(d, {"--watch", "C:\\cc"}), 0);
  EXPECT_TRUE(d.watch.armed.empty());
  EXPECT_TRUE(d.watch.timeouts.empty());
  EXPECT_TRUE(d.sys.disk.changes.empty());
}

TEST(RunRepair, OnceItRepairsEndsWithTheInstallersStatusAndLogsEachLine) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> env;
    int status;
    std::vector<std::string> lines;
  } cases[] = {
      {"a folder named",
       {"C:\\cc"},
       {},
       0,
       {"nothing to do: C:\\cc\\1.0 (routed)",
        "installed: C:\\cc\\2.1 (not installed, now routed)"}},
      {"the folders of MURVO_DESKTOP_VERSIONS",
       {},
       {{"MURVO_DESKTOP_VERSIONS", "C:\\cc"}},
       0,
       {"nothing to do: C:\\cc\\1.0 (routed)",
        "installed: C:\\cc\\2.1 (not installed, now routed)"}},
      {"a folder that is not there",
       {"C:\\nowhere"},
       {},
       66,
       {"cannot read C:\\nowhere: the folder does not exist"}},
      // The log's words are the watcher's own: no program's name before them, no advice
      // about a command line that nobody typed.
      {"no folder at all: neither named nor listed, nor any of Claude Desktop's",
       {},
       {},
       0,
       {"found no version directory of Claude Desktop: looked in "
        "C:\\Users\\u\\AppData\\Local\\Packages\\Claude_*\\LocalCache\\Roaming\\Claude\\"
        "claude-code; nothing to route for this user"}},
      {"a MURVO_DESKTOP_VERSIONS that lists nothing",
       {},
       {{"MURVO_DESKTOP_VERSIONS", ";"}},
       64,
       {"MURVO_DESKTOP_VERSIONS is set but lists no directory"}},
      {"an option it does not know",
       {"--wacth"},
       {},
       64,
       {"unknown option \"--wacth\": usage: murvo-desktop-repair [--watch [--take-over]] "
        "[--version] [DIR...]"}},
      {"a take-over of no watcher",
       {"--take-over", "C:\\cc"},
       {},
       64,
       {"--take-over goes with --watch"}},
  };
  for (const auto& c : cases) {
    desktop d;
    d.sys.disk.directory("C:\\cc\\2.1");
    d.sys.disk.file("C:\\cc\\2.1\\claude.exe", claudeCode);
    for (const auto& [name, value] : c.env) d.sys.env[name] = value;
    EXPECT_EQ(runRepair(d, c.arguments), c.status) << c.name;
    EXPECT_EQ(d.watch.logLines(), c.lines) << c.name;
    EXPECT_TRUE(d.watch.armed.empty()) << c.name;
    EXPECT_TRUE(d.sys.output.empty()) << c.name << ": nothing goes to a console";
  }
}

// An upgrade puts a new program at the watcher's path, the running one set aside: at its next
// wake the watcher starts the new one, which waits for the session's name, and ends before it
// acts on anything.
TEST(RunRepair, AWatcherWhoseProgramIsReplacedHandsOverToTheNewOneBeforeItActs) {
  const std::string handOver =
      std::string(programFile) + "|\"" + programFile + "\" --watch --take-over -- C:\\cc";
  const std::string replaced = std::string(programFile) + " was replaced";
  const struct {
    const char* name;
    std::optional<uint32_t> successorEnds;
    bool successorFails;
    int starts;               // of the new program
    bool routedByThisOne;     // the directory that arrives with the upgrade
    std::string said;         // a line of the log, from its start
    bool withVersion = true;  // a new version directory arrives with the upgrade
  } cases[] = {
      {"the program alone replaced: the change in its folder is enough", std::nullopt, false, 1,
       false, replaced + " (an upgrade): the new program takes over", false},
      {"the new program runs: this one ends", std::nullopt, false, 1, false,
       replaced + " (an upgrade): the new program takes over"},
      {"the new program ends at once: this one watches on and never starts it again", 3, false, 1,
       true, "installed: C:\\cc\\2.1"},
      {"the new program cannot be started: tried again after the first retry delay", std::nullopt,
       true, 2, true, replaced + ", but the new program could not be started"},
  };
  for (const auto& c : cases) {
    desktop d;
    d.watch.successorEnds = c.successorEnds;
    d.watch.successorFails = c.successorFails;
    d.watch.script.push_back([&](fakeWatch& w, std::optional<uint64_t> timeout) {
      EXPECT_FALSE(timeout) << c.name << ": idle, the watcher waits for a change alone";
      d.sys.disk.file(programFile, "the next build");  // renamed aside, the new one in place
      w.clock += 10;
      if (!c.withVersion) return changed({programFile});
      d.sys.disk.directory("C:\\cc\\2.1");
      d.sys.disk.file("C:\\cc\\2.1\\claude.exe", claudeCode);
      return changed({"C:\\cc\\2.1\\claude.exe"});
    });
    for (int wait = 0; wait < 3; ++wait) {  // the quiet periods, the retry
      d.watch.script.push_back([](fakeWatch& w, std::optional<uint64_t> timeout) {
        w.clock += timeout.value_or(0);
        return changeReport{wake::timedOut, {}, false};
      });
    }
    ASSERT_EQ(runRepair(d, {"--watch", "C:\\cc"}), 0) << c.name;
    EXPECT_EQ(d.watch.claims, std::vector<bool>{false}) << c.name;
    EXPECT_EQ(d.watch.started, std::vector<std::string>(c.starts, handOver)) << c.name;
    EXPECT_EQ(d.routed("C:\\cc\\2.1"), c.routedByThisOne) << c.name;
    const std::vector<std::string> lines = d.watch.logLines();
    const bool said = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.starts_with(c.said);
    });
    EXPECT_TRUE(said) << c.name << "\n" << d.watch.log;
  }
}

TEST(RunRepair, TheNewProgramWaitsForTheSessionsNameAndSaysItTookOver) {
  desktop d;
  ASSERT_EQ(runRepair(d, {"--watch", "--take-over", "--", "C:\\cc"}), 0);
  EXPECT_EQ(d.watch.claims, std::vector<bool>{true});
  EXPECT_EQ(d.watch.logLines().front(),
            "took over from the watcher before this one, whose program was replaced");
  EXPECT_TRUE(d.watch.started.empty()) << "its own file is the one it started from";
}

}  // namespace

namespace {

// A watcher over many routed version directories, each of whose files it opened once at its
// first look: later looks at any of them show in the counts.
struct manyRouted : desktop {
  // A small Claude Code, so that 200 directories stay small.
  const std::string small = [] {
    std::string bytes = imagetest::imageHead({{{0x400, 0x400}}});
    bytes.resize(0x800, 'c');
    return bytes;
  }();
  std::map<std::string, int> looksAfterFirstLook;
  explicit manyRouted(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string dir = "C:\\cc\\2.0." + std::to_string(i);
      sys.disk.directory(dir);
      sys.disk.file(dir + "\\claude.exe", trampolineBytes);
      sys.disk.file(dir + "\\claude.vendor.exe", small);
    }
  }
  // The files outside the directory looked into again since the first look.
  std::vector<std::string> lookedAgainOutside(const std::string& dir) const {
    std::vector<std::string> again;
    for (const auto& [path, count] : sys.disk.looks) {
      if (!path.starts_with("C:\\cc\\") || path.starts_with(dir + "\\")) continue;
      const auto before = looksAfterFirstLook.find(path);
      if (before == looksAfterFirstLook.end() || before->second != count) again.push_back(path);
    }
    return again;
  }
};

TEST(RunRepair, AChangeInOneOfManyDirectoriesIsLookedAtAloneAndALostChangeIsAFullLook) {
  manyRouted d(200);
  const std::string dir = "C:\\cc\\2.9", exe = dir + "\\claude.exe";
  d.watch.script.push_back([&](fakeWatch& w, std::optional<uint64_t>) {
    d.looksAfterFirstLook = d.sys.disk.looks;
    d.sys.disk.directory(dir);
    d.sys.disk.file(exe, claudeCode);
    w.clock += 10;
    return changed({dir, exe, exe});
  });
  d.watch.script.push_back(timePasses);  // the quiet period
  // A change the system could not name: every directory is looked at again.
  const std::string unnamed = "C:\\cc\\3.0";
  d.watch.script.push_back([&](fakeWatch& w, std::optional<uint64_t>) {
    EXPECT_TRUE(d.routed(dir));
    EXPECT_EQ(d.lookedAgainOutside(dir), std::vector<std::string>{})
        << "only the directory that changed is looked at";
    d.sys.disk.directory(unnamed);
    d.sys.disk.file(unnamed + "\\claude.exe", claudeCode);
    w.clock += 10;
    return changeReport{wake::changed, {}, true};
  });
  d.watch.script.push_back(timePasses);
  ASSERT_EQ(runRepair(d, {"--watch", "C:\\cc"}), 0);
  EXPECT_TRUE(d.routed(unnamed));
  EXPECT_FALSE(d.lookedAgainOutside(unnamed).empty()) << "the full look opened the others again";
}

TEST(RunRepair, ADownloadToldAtEveryWriteIsLookedAtOncePerQuietPeriodAndWakesLittle) {
  desktop d;
  const std::string dir = "C:\\cc\\2.1", exe = dir + "\\claude.exe";
  auto& files = d.sys.disk;
  // A piece every 10 ms for 4 s, every write told; the watcher's hold lets time pass.
  constexpr uint64_t pieceMs = 10, lastMs = 4000;
  size_t wakes = 0;
  std::function<changeReport(fakeWatch&, std::optional<uint64_t>)> writes =
      [&](fakeWatch& w, std::optional<uint64_t>) {
        ++wakes;
        const uint64_t from = w.clock;
        w.clock += std::max(pieceMs, w.holds.back());
        const uint64_t upTo = std::min(w.clock, lastMs);
        files.directory(dir);
        files.file(exe, claudeCode.substr(0, claudeCode.size() * upTo / lastMs));
        files.entries[exe].lastWrite = upTo;
        if (upTo < lastMs) {
          files.writing.insert(exe);
          w.script.push_front(writes);
        } else {
          files.writing.erase(exe);
        }
        std::vector<std::string> told{dir};
        for (uint64_t at = from; at < upTo; at += pieceMs) told.push_back(exe);
        return changed(told);
      };
  d.watch.script.push_back(writes);
  // Then the quiet periods it waits for, until it waits for a change alone.
  for (int i = 0; i < 4; ++i) {
    d.watch.script.push_back([](fakeWatch& w, std::optional<uint64_t> timeout) {
      if (!timeout) return changeReport{wake::ending, {}, false};
      w.clock += *timeout;
      return changeReport{wake::timedOut, {}, false};
    });
  }
  ASSERT_EQ(runRepair(d, {"--watch", "C:\\cc"}), 0);
  EXPECT_TRUE(d.routed(dir));
  // Each look opens claude.exe twice (the installer's inspection, the watcher's own).
  const int looks = files.looks[exe] / 2;
  EXPECT_GE(looks, 2) << "the first look, and the one that found it complete";
  EXPECT_LE(looks, static_cast<int>(lastMs / 400 + 3)) << "400 writes told";
  EXPECT_LE(wakes, 2 * (lastMs / 400) + 2) << "a wake per write, rather than per quiet period";
}

}  // namespace
