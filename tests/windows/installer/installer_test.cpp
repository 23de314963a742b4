#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/build_info.h"
#include "e2e/process.h"
#include "support/links.h"
#include "support/process_list.h"
#include "support/temporary_directory.h"
#include "support/unix.h"
#include "support/wine.h"

// The installer run as an administrator runs it, on version directories laid out for real:
// the recording stand-in as Claude Code, the release trampoline, and what must never be
// written.
namespace {

using e2e::besideTestProgram;
using e2e::outcome;
using testsupport::readFile;
using testsupport::temporaryDirectory;
using testsupport::writeFile;

std::string bytesOf(const std::wstring& path) {
  return readFile(path).value_or("");
}
const std::string& trampolineBytes() {
  static const std::string bytes = bytesOf(e2e::trampolineProgram());
  return bytes;
}
const std::string& claudeCodeBytes() {
  static const std::string bytes = bytesOf(e2e::standInProgram());
  return bytes;
}
// The stand-in with its PE header's subsystem set to GUI: what a desktop application's own
// claude.exe looks like to the installer.
std::string guiProgramBytes() {
  std::string bytes = claudeCodeBytes();
  uint32_t pe = 0;
  memcpy(&pe, bytes.data() + 0x3C, 4);
  bytes[pe + 4 + 20 + 68] = 2;  // IMAGE_SUBSYSTEM_WINDOWS_GUI
  return bytes;
}
// A trampoline of another build: the marker, other bytes.
std::string otherBuildBytes() {
  std::string bytes = trampolineBytes();
  bytes.back() = static_cast<char>(bytes.back() ^ 0x5A);
  return bytes;
}

using fileSet = std::map<std::wstring, std::string>;

// A folder of version directories, and runs of the installer on them.
class versionFolder {
 public:
  versionFolder() : root_(L"installer") { configure("base_url = https://gw.example\n"); }
  ~versionFolder() { DeleteFileW(gatewayConf().c_str()); }
  std::wstring add(const std::wstring& name, const fileSet& files) {
    const std::wstring dir = root_ / name;
    EXPECT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    for (const auto& [file, bytes] : files) EXPECT_TRUE(writeFile(dir + L"\\" + file, bytes));
    return dir;
  }
  const std::wstring& path() const { return root_.path(); }

  // Runs read the gateway.conf beside the folder, which routes them unless a test says
  // otherwise (MURVO_DESKTOP_CONF among its changes).
  HANDLE start(const std::vector<std::wstring>& arguments,
               const e2e::environmentChanges& environment = {}) const {
    std::vector<std::wstring> all{program()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    e2e::launch how;
    how.program = program();
    how.commandLine = e2e::commandLineOf(all);
    how.environment = environment;
    how.environment.emplace(L"MURVO_DESKTOP_CONF", gatewayConf());
    return e2e::startProcess(how, outputs());
  }
  std::wstring gatewayConf() const { return root_.path() + L".gateway.conf"; }
  // What the runs' gateway.conf holds.
  void configure(const std::string& text) const { EXPECT_TRUE(writeFile(gatewayConf(), text)); }
  outcome run(const std::vector<std::wstring>& arguments,
              const e2e::environmentChanges& environment = {}) const {
    return e2e::finishProcess(start(arguments, environment), outputs(), 20000);
  }

 private:
  static std::wstring program() { return besideTestProgram(L"murvo-desktop-install.exe"); }
  // Beside the folder, not in it: the installer lists the folder.
  e2e::outputFiles outputs() const { return {root_.path() + L".out", root_.path() + L".err"}; }
  temporaryDirectory root_;
};

// The files of a version directory as they are now, the installer's own beside them.
fileSet filesIn(const std::wstring& dir) {
  fileSet found;
  for (const wchar_t* name : {L"claude.exe", L"claude.vendor.exe", L"claude.exe.murvo-new",
                              L"claude.exe.murvo-old", L"murvo-install.lock"}) {
    if (std::optional<std::string> bytes = readFile(dir + L"\\" + name)) found[name] = *bytes;
  }
  return found;
}

// What status says of one directory: its line's state, before the colon.
std::string stateOf(const versionFolder& folder, const std::wstring& dir) {
  const outcome result = folder.run({L"status", dir});
  return result.output.substr(0, result.output.find(':'));
}

const fileSet notInstalled{{L"claude.exe", claudeCodeBytes()}};
const fileSet routed{{L"claude.exe", trampolineBytes()}, {L"claude.vendor.exe", claudeCodeBytes()}};

// What each command leaves of a version directory.
enum class leaves { routed, asItWas, notInstalled, nothing };

// Each state, with status, install, repair and uninstall each run on its own copy: what they
// end with, and what they leave. A trampoline without Claude Code goes, and its directory
// with it; where only an administrator can help, repair has nothing to do and says so with 0.
TEST(Installer, StatesTableWithEachCommandOnEach) {
  const std::string gui = guiProgramBytes();
  const fileSet otherBuild{{L"claude.exe", otherBuildBytes()},
                           {L"claude.vendor.exe", claudeCodeBytes()}};
  const fileSet onlyVendor{{L"claude.vendor.exe", claudeCodeBytes()}};
  const fileSet onlyTrampoline{{L"claude.exe", trampolineBytes()}};
  const fileSet twice{{L"claude.exe", trampolineBytes()},
                      {L"claude.vendor.exe", trampolineBytes()}};
  using l = leaves;
  const struct {
    const wchar_t* name;
    fileSet files;
    const wchar_t* directoryAs;  // a folder made in the place of this file
    const char* state;           // as status prints it
    const char* key;             // as JSON carries it
    DWORD status, install, repair, uninstall;
    leaves installed, uninstalled;  // repair leaves what install leaves
  } cases[] = {
      {L"routed", routed, nullptr, "routed", "routed", 0, 0, 0, 0, l::routed, l::notInstalled},
      {L"other-build", otherBuild, nullptr, "other trampoline build", "other-build", 1, 0, 0, 0,
       l::routed, l::notInstalled},
      {L"not-installed", notInstalled, nullptr, "not installed", "not-installed", 1, 0, 0, 0,
       l::routed, l::notInstalled},
      {L"interrupted", onlyVendor, nullptr, "interrupted", "interrupted", 1, 0, 0, 0, l::routed,
       l::notInstalled},
      {L"no-real", onlyTrampoline, nullptr, "broken", "broken", 1, 0, 0, 0, l::nothing, l::nothing},
      {L"self-copy", twice, nullptr, "broken", "broken", 1, 0, 0, 0, l::nothing, l::nothing},
      {L"vendor-folder", onlyTrampoline, L"claude.vendor.exe", "broken", "broken", 78, 1, 0, 1,
       l::asItWas, l::asItWas},
      {L"gui",
       {{L"claude.exe", gui}},
       nullptr,
       "foreign",
       "foreign",
       78,
       1,
       0,
       0,
       l::asItWas,
       l::asItWas},
      {L"text",
       {{L"claude.exe", "@echo off\r\n"}},
       nullptr,
       "foreign",
       "foreign",
       78,
       1,
       0,
       0,
       l::asItWas,
       l::asItWas},
      {L"claude-folder",
       {},
       L"claude.exe",
       "foreign",
       "foreign",
       78,
       1,
       0,
       0,
       l::asItWas,
       l::asItWas},
  };
  for (const auto& c : cases) {
    const std::string name = e2e::utf8(c.name);
    const auto layout = [&](versionFolder& folder) {
      const std::wstring dir = folder.add(c.name, c.files);
      if (c.directoryAs) CreateDirectoryW((dir + L"\\" + c.directoryAs).c_str(), nullptr);
      return dir;
    };
    {
      versionFolder folder;
      const std::wstring dir = layout(folder);
      outcome result = folder.run({L"status", dir});
      EXPECT_EQ(result.exitCode, c.status) << name << result.errors;
      EXPECT_EQ(result.output.rfind(std::string(c.state) + ": " + e2e::utf8(dir), 0), 0u)
          << name << ": " << result.output;
      result = folder.run({L"status", L"--json", dir});
      EXPECT_NE(result.output.find("\"state\":\"" + std::string(c.key) + "\""), std::string::npos)
          << name << ": " << result.output;
    }
    const struct {
      const wchar_t* command;
      DWORD exitCode;
      leaves left;
    } runs[] = {{L"install", c.install, c.installed},
                {L"repair", c.repair, c.installed},
                {L"uninstall", c.uninstall, c.uninstalled}};
    for (const auto& run : runs) {
      versionFolder folder;
      const std::wstring dir = layout(folder);
      const fileSet before = filesIn(dir);
      const outcome result = folder.run({run.command, dir});
      const std::string what = name + ", " + e2e::utf8(run.command);
      EXPECT_EQ(result.exitCode, run.exitCode) << what << ": " << result.output << result.errors;
      switch (run.left) {
        case leaves::routed:
          EXPECT_EQ(filesIn(dir), routed) << what;
          break;
        case leaves::asItWas:
          EXPECT_EQ(filesIn(dir), before) << what << ": written though refused";
          break;
        case leaves::notInstalled:
          EXPECT_EQ(filesIn(dir), notInstalled) << what;
          break;
        case leaves::nothing:
          EXPECT_EQ(GetFileAttributesW(dir.c_str()), INVALID_FILE_ATTRIBUTES)
              << what << ": the emptied version directory is still there";
          break;
      }
    }
  }
}

// A version directory with a trampoline and no Claude Code, beside a file of Claude
// Desktop's: the trampoline goes and the directory stays with that file.
TEST(Installer, ABrokenDirectoryLosesOnlyThisProjectsFiles) {
  versionFolder folder;
  const std::wstring dir =
      folder.add(L"2.1.351", {{L"claude.exe", trampolineBytes()}, {L"notes.txt", "kept"}});
  outcome result = folder.run({L"repair", dir});
  EXPECT_EQ(result.exitCode, 0u) << result.output << result.errors;
  EXPECT_EQ(result.output, "removed the trampoline left without Claude Code: " + e2e::utf8(dir) +
                               " (broken, now removed)\n");
  EXPECT_EQ(filesIn(dir), fileSet{});
  EXPECT_EQ(readFile(dir + L"\\notes.txt"), "kept");
}

// Removal leaves nothing of this project: a trampoline an earlier run set aside, a lock that
// outlived its holder, the trampoline itself.
TEST(Installer, RemovalLeavesNoFileOfThisProject) {
  versionFolder folder;
  fileSet files = routed;
  files[L"claude.exe.murvo-old"] = otherBuildBytes();
  files[L"murvo-install.lock"] =
      "murvo-desktop-install works in this directory while it holds this file\r\n";
  const std::wstring dir = folder.add(L"2.1.351", files);
  const outcome result = folder.run({L"uninstall", dir});
  EXPECT_EQ(result.exitCode, 0u) << result.output << result.errors;
  EXPECT_EQ(filesIn(dir), notInstalled);
  EXPECT_EQ(folder.run({L"uninstall", dir}).exitCode, 0u);
}

TEST(Installer, InstallTwiceUninstallTwiceGivesBackTheOriginalBytes) {
  versionFolder folder;
  const std::wstring a = folder.add(L"2.1.300", notInstalled);
  const std::wstring b = folder.add(L"2.1.351", notInstalled);
  folder.add(L"logs", {{L"app.log", "not a version directory"}});
  for (int round = 0; round < 2; ++round) {
    const outcome result = folder.run({L"install", folder.path()});
    EXPECT_EQ(result.exitCode, 0u) << result.output << result.errors;
    EXPECT_EQ(filesIn(a), routed);
    EXPECT_EQ(filesIn(b), routed);
    if (round == 1) {
      EXPECT_EQ(result.output.find("installed:"), std::string::npos) << result.output;
    }
  }
  EXPECT_EQ(folder.run({L"status", folder.path()}).exitCode, 0u);
  for (int round = 0; round < 2; ++round) {
    const outcome result = folder.run({L"uninstall", folder.path()});
    EXPECT_EQ(result.exitCode, 0u) << result.output << result.errors;
    EXPECT_EQ(filesIn(a), notInstalled);
    EXPECT_EQ(filesIn(b), notInstalled);
  }
}

TEST(Installer, NoCommandRepairsTheDirectoriesOfTheVariable) {
  versionFolder folder;
  const std::wstring a = folder.add(L"2.1.300", notInstalled);
  const std::wstring b = folder.add(L"2.1.351", notInstalled);
  outcome result = folder.run({}, {{L"MURVO_DESKTOP_VERSIONS", a + L";" + b}});
  EXPECT_EQ(result.exitCode, 0u) << result.output << result.errors;
  EXPECT_EQ(filesIn(a), routed);
  EXPECT_EQ(filesIn(b), routed);
}

// A profile laid out as Claude Desktop lays out its version directories: the download page's
// install under %APPDATA%, a packaged one under %LOCALAPPDATA%\Packages. It lives in the
// test's own temporary folder, named by APPDATA and LOCALAPPDATA for the runs, so that no
// real install of the machine is ever looked at.
class desktopProfile {
 public:
  desktopProfile()
      : roaming_(root_ / L"Roaming"),
        local_(root_ / L"Local"),
        direct_(roaming_ + L"\\Claude\\claude-code"),
        packaged_(local_ +
                  L"\\Packages\\Claude_pzs8sxrjxfjjc\\LocalCache\\Roaming\\Claude\\claude-code") {
    makeFolders(roaming_);
    makeFolders(local_ + L"\\Packages\\Microsoft.WindowsTerminal_8wekyb3d8bbwe");
  }
  // A version directory of Claude Code in one of the two folders, not installed.
  std::wstring version(bool packaged, const std::wstring& name) {
    const std::wstring dir = (packaged ? packaged_ : direct_) + L"\\" + name;
    makeFolders(dir);
    EXPECT_TRUE(writeFile(dir + L"\\claude.exe", claudeCodeBytes()));
    return dir;
  }
  e2e::environmentChanges env() const {
    return {{L"APPDATA", roaming_},
            {L"LOCALAPPDATA", local_},
            {L"MURVO_DESKTOP_VERSIONS", std::nullopt}};
  }
  const std::wstring& roaming() const { return roaming_; }
  const std::wstring& direct() const { return direct_; }
  const std::wstring& packaged() const { return packaged_; }
  const std::wstring& path() const { return root_.path(); }

 private:
  static void makeFolders(const std::wstring& path) {
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
      CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    }
    CreateDirectoryW(path.c_str(), nullptr);
  }
  temporaryDirectory root_{L"profile"};
  std::wstring roaming_, local_, direct_, packaged_;
};

TEST(Installer, ClaudeDesktopsOwnFoldersAreFoundAndTheVariableReplacesThem) {
  const struct {
    const char* name;
    bool direct, packaged;  // a version directory in each folder
    // MURVO_DESKTOP_VERSIONS, with %P% for the profile's folder; none: unset
    const wchar_t* listed;
    DWORD exitCode;
    bool directDone, packagedDone;  // routed afterwards
    const char* errors;             // a part of standard error, %P% the profile's folder
  } cases[] = {
      {"the download page's install", true, false, nullptr, 0, true, false, ""},
      {"a packaged install", false, true, nullptr, 0, false, true, ""},
      {"both", true, true, nullptr, 0, true, true, ""},
      {"neither: nothing to route, and where it looked", false, false, nullptr, 0, false, false,
       "found no version directory of Claude Desktop: looked in %P%\\Roaming\\Claude\\claude-code "
       "and %P%\\Local\\Packages\\Claude_*\\LocalCache\\Roaming\\Claude\\claude-code; nothing "
       "to route for this user"},
      {"the variable replaces the search", true, true, L"%P%\\Roaming\\Claude\\claude-code", 0,
       true, false, ""},
      {"%APPDATA% expanded, as a policy writes it", true, false, L"%APPDATA%\\Claude\\claude-code",
       0, true, false, ""},
      {"a listed folder not there yet is skipped", true, false,
       L"%APPDATA%\\Claude\\not-yet;%APPDATA%\\Claude\\claude-code", 0, true, false,
       "cannot read %P%\\Roaming\\Claude\\not-yet: the folder does not exist (skipped)"},
  };
  for (const auto& c : cases) {
    desktopProfile profile;
    const std::wstring direct = c.direct ? profile.version(false, L"2.1.351") : L"";
    const std::wstring packaged = c.packaged ? profile.version(true, L"2.1.300") : L"";
    e2e::environmentChanges env = profile.env();
    const auto with_profile = [&](std::wstring text) {
      for (size_t at; (at = text.find(L"%P%")) != std::wstring::npos;) {
        text.replace(at, 3, profile.path());
      }
      return text;
    };
    if (c.listed) env[L"MURVO_DESKTOP_VERSIONS"] = with_profile(c.listed);
    versionFolder elsewhere;  // where the installer writes its report
    const outcome result = elsewhere.run({}, env);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.output << result.errors;
    if (c.direct) {
      EXPECT_EQ(filesIn(direct) == routed, c.directDone) << c.name;
    }
    if (c.packaged) {
      EXPECT_EQ(filesIn(packaged) == routed, c.packagedDone) << c.name;
    }
    std::string errors = c.errors;
    for (size_t at; (at = errors.find("%P%")) != std::string::npos;) {
      errors.replace(at, 3, e2e::utf8(profile.path()));
    }
    EXPECT_NE(result.errors.find(errors), std::string::npos) << c.name << ": " << result.errors;
    // Then status agrees: every directory it takes is routed, or there is none to route (a
    // user without Claude Desktop).
    if (c.exitCode == 0) {
      const outcome status = elsewhere.run({L"status"}, env);
      EXPECT_EQ(status.exitCode, 0u) << c.name << ": " << status.output << status.errors;
    }
  }
}

// status says routed only where every start is: the trampoline in place and the gateway.conf
// the runs read routing them. The trampoline itself, started there, agrees.
TEST(Installer, StatusSaysWhatEveryStartDoes) {
  const struct {
    const char* name;
    const char* config;  // nothing: no gateway.conf at all
    const char* line;    // status's line after "STATE: DIR", %C% the gateway.conf's path
    DWORD statusExit;
    const char* started;  // a part of what the trampoline says when started there
    DWORD startedExit;
  } cases[] = {
      {"routing", "base_url = https://gw.example\n", "routed: %D%\n", 0, "", 0},
      // Routed, but a header line the trampoline refuses: it says so at every start.
      {"routing without a configured line",
       "base_url = https://gw.example\nheader = Authorization: Bearer x\n",
       "routed, incomplete: %D%: the trampoline is in place and every start is routed, but these "
       "configured lines do not reach Claude Code: header \"Authorization\" (line 2: refused by "
       "its rule) (%C%)\n",
       78, "ignoring configured header \"Authorization\"", 0},
      {"no gateway.conf", nullptr,
       "unrouted: %D%: the trampoline is in place, but every start is unrouted: no config file "
       "(%C%)\n",
       78, "Murvo routing is off for this session (no config file)", 0},
      {"a closed policy without a usable gateway", "failure_policy = closed\n",
       "refused: %D%: the trampoline is in place, but every start is refused (status 78): no "
       "gateway url configured (failure_policy=closed in %C%)\n",
       78, "refusing to start Claude Code: no gateway url configured", 78},
  };
  for (const auto& c : cases) {
    versionFolder folder;
    const std::wstring dir = folder.add(L"2.1.351", routed);
    if (c.config) {
      folder.configure(c.config);
    } else {
      DeleteFileW(folder.gatewayConf().c_str());
    }
    const outcome status = folder.run({L"status", dir});
    std::string line = c.line;
    for (const auto& [mark, text] :
         {std::pair<std::string, std::wstring>{"%D%", dir}, {"%C%", folder.gatewayConf()}}) {
      for (size_t at; (at = line.find(mark)) != std::string::npos;) {
        line.replace(at, mark.size(), e2e::utf8(text));
      }
    }
    EXPECT_EQ(status.output, line) << c.name;
    EXPECT_EQ(status.exitCode, c.statusExit) << c.name;
    EXPECT_EQ(filesIn(dir), routed) << c.name << ": status writes nothing";

    e2e::launch how;
    how.program = dir + L"\\claude.exe";
    how.commandLine = e2e::quoteArgument(how.program);
    how.environment[L"MURVO_DESKTOP_CONF"] = folder.gatewayConf();
    const outcome started =
        e2e::finishProcess(e2e::startProcess(how, {dir + L".run.out", dir + L".run.err"}),
                           {dir + L".run.out", dir + L".run.err"}, 20000);
    EXPECT_EQ(started.exitCode, c.startedExit) << c.name << ": " << started.errors;
    EXPECT_NE(started.errors.find(c.started), std::string::npos)
        << c.name << ": " << started.errors;
    if (c.statusExit == 0) {
      EXPECT_EQ(started.errors, "") << c.name;
    }
  }
}

// The release trampoline with another FileVersion in its version resource: what a newer or an
// older release of it looks like to the installer.
std::string trampolineOfVersion(uint16_t major, uint16_t minor, uint16_t patch) {
  std::string bytes = trampolineBytes();
  const std::string signature("\xBD\x04\xEF\xFE", 4);
  const size_t at = bytes.find(signature);
  EXPECT_NE(at, std::string::npos) << "the release trampoline has no VS_FIXEDFILEINFO";
  const uint32_t high = static_cast<uint32_t>(major) << 16 | minor;
  const uint32_t low = static_cast<uint32_t>(patch) << 16;
  memcpy(&bytes[at + 8], &high, 4);
  memcpy(&bytes[at + 12], &low, 4);
  return bytes;
}

TEST(Installer, ANewerBuildIsLeftAsItIsUnlessADowngradeIsAllowed) {
  versionFolder folder;
  const fileSet newer{{L"claude.exe", trampolineOfVersion(9, 1, 0)},
                      {L"claude.vendor.exe", claudeCodeBytes()}};
  const std::wstring dir = folder.add(L"2.1.351", newer);
  const std::string shown = e2e::utf8(dir);
  outcome result = folder.run({L"status", dir});
  EXPECT_EQ(result.output, "other trampoline build: " + shown +
                               ": claude.exe is a trampoline of build 9.1.0, newer than this "
                               "installer's " TRAMPOLINE_BUILD_ID
                               ": left as it is; install --allow-downgrade replaces it\n");
  result = folder.run({L"install", dir});
  EXPECT_EQ(result.exitCode, 1u) << result.output;
  EXPECT_EQ(result.output.rfind("refused, nothing written: " + shown, 0), 0u) << result.output;
  EXPECT_EQ(filesIn(dir), newer);
  result = folder.run({L"install", L"--allow-downgrade", dir});
  EXPECT_EQ(result.exitCode, 0u) << result.output << result.errors;
  EXPECT_EQ(filesIn(dir), routed);

  // An older build names itself and is replaced.
  const std::wstring older = folder.add(L"2.1.300", {{L"claude.exe", trampolineOfVersion(1, 0, 2)},
                                                     {L"claude.vendor.exe", claudeCodeBytes()}});
  result = folder.run({L"status", older});
  EXPECT_EQ(
      result.output,
      "other trampoline build: " + e2e::utf8(older) +
          ": claude.exe is a trampoline of build 1.0.2 (this installer's is " TRAMPOLINE_BUILD_ID
          "): install replaces it\n");
  EXPECT_EQ(folder.run({L"install", older}).exitCode, 0u);
  EXPECT_EQ(filesIn(older), routed);
}

TEST(Installer, VersionSaysTheProgramItsVersionAndBuild) {
  versionFolder folder;
  const outcome result = folder.run({L"--version"});
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_EQ(result.output,
            "murvo-desktop-install " TRAMPOLINE_VERSION " (build " TRAMPOLINE_BUILD_ID ")\n");
}

// The fleet's report of a real run: who, where, when, and the build in place, read from the
// release trampoline's own version resource.
TEST(Installer, TheJsonReportNamesTheHostTheUserTheTimeAndTheBuild) {
  versionFolder folder;
  const std::wstring dir = folder.add(L"2.1.351", routed);
  const outcome result =
      folder.run({L"status", L"--json", dir}, {{L"USERNAME", L"ann"}, {L"USERDOMAIN", L"CORP"}});
  EXPECT_EQ(result.exitCode, 0u) << result.errors;
  wchar_t host[256];
  DWORD size = 256;
  ASSERT_TRUE(GetComputerNameExW(ComputerNameDnsHostname, host, &size));
  EXPECT_NE(result.output.find("\"host\":\"" + e2e::utf8(std::wstring(host, size)) + "\""),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("\"user\":\"CORP\\\\ann\""), std::string::npos) << result.output;
  const size_t time = result.output.find("\"time\":\"");
  ASSERT_NE(time, std::string::npos) << result.output;
  SYSTEMTIME now;
  GetSystemTime(&now);
  EXPECT_EQ(result.output.substr(time + 8, 5), std::to_string(now.wYear) + "-") << result.output;
  EXPECT_EQ(result.output.substr(time + 8 + 19, 2), "Z\"") << result.output;
  EXPECT_NE(result.output.find("\"name\":\"2.1.351\",\"state\":\"routed\",\"detail\":\"\","
                               "\"build\":\"" TRAMPOLINE_BUILD_ID "\""),
            std::string::npos)
      << result.output;
}

// A DIR that is not there, or is a file: 66, said in words, naming no function of the system.
TEST(Installer, AMissingDirAndAFileAsDirAreSaidInWords) {
  versionFolder folder;
  const std::wstring dir = folder.add(L"2.1.351", notInstalled);
  const struct {
    std::wstring dir;
    std::string said;
  } cases[] = {
      {folder.path() + L"\\nope", "murvo-desktop-install: cannot read " + e2e::utf8(folder.path()) +
                                      "\\nope: the folder does not exist\n"},
      {dir + L"\\claude.exe",
       "murvo-desktop-install: " + e2e::utf8(dir) + "\\claude.exe is a file, not a folder\n"},
  };
  for (const auto& c : cases) {
    const outcome result = folder.run({L"install", c.dir});
    EXPECT_EQ(result.exitCode, 66u);
    EXPECT_EQ(result.errors, c.said);
    EXPECT_EQ(filesIn(dir), notInstalled);
  }
}

// Another program holding a file as it must not be changed: the installer says so, names
// the file, and the directory stays as it was.
TEST(Installer, AHeldFileOrAnotherInstallerChangesNothing) {
  const struct {
    const char* name;
    const fileSet* start;
    const wchar_t* command;
    const wchar_t* file;
    DWORD access, share;
    const char* said;
  } cases[] = {
      // A program that keeps others from renaming it: the rename is refused.
      {"held without delete sharing", &notInstalled, L"install", L"claude.exe", GENERIC_READ,
       FILE_SHARE_READ, "failed: %s (not installed): could not rename"},
      // A scanner holding Claude Code while the trampoline is taken out: claude.exe, set
      // aside to tell the two apart, is put back.
      {"Claude Code held during uninstall", &routed, L"uninstall", L"claude.vendor.exe",
       GENERIC_READ, FILE_SHARE_READ,
       "failed: %s (routed): could not rename %s\\claude.vendor.exe to %s\\claude.exe (another "
       "program holds %s\\claude.vendor.exe open"},
      // Claude Desktop writing a new version's claude.exe: looked at without getting in the
      // writer's way, and the rename, which lets no writer in, fails cleanly while one holds
      // it, also one that shares everything.
      {"being written", &notInstalled, L"install", L"claude.exe", GENERIC_WRITE, FILE_SHARE_READ,
       "failed: %s (not installed): could not rename"},
      {"being written, everything shared", &notInstalled, L"install", L"claude.exe", GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
       "failed: %s (not installed): could not rename"},
      // A writer that lets no reader in: not read, not touched.
      {"being written, no reader let in", &notInstalled, L"install", L"claude.exe", GENERIC_WRITE,
       0,
       "refused, nothing written: %s (foreign): claude.exe cannot be read: left as it is "
       "(another program is writing it)"},
      // A second installer at work in the same directory.
      {"another installer", &notInstalled, L"install", L"murvo-install.lock",
       GENERIC_READ | GENERIC_WRITE, 0,
       "failed: %s (not installed): another installer is working in this directory; try again"},
  };
  for (const auto& c : cases) {
    versionFolder folder;
    const std::wstring dir = folder.add(L"2.1.351", *c.start);
    HANDLE held = CreateFileW((dir + L"\\" + c.file).c_str(), c.access, c.share, nullptr,
                              OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.name;
    const outcome result = folder.run({c.command, dir});
    CloseHandle(held);
    DeleteFileW((dir + L"\\murvo-install.lock").c_str());
    EXPECT_EQ(result.exitCode, 1u) << c.name;
    std::string said = c.said;
    for (size_t at; (at = said.find("%s")) != std::string::npos;) {
      said.replace(at, 2, e2e::utf8(dir));
    }
    EXPECT_EQ(result.output.rfind(said, 0), 0u) << c.name << ": " << result.output;
    EXPECT_EQ(filesIn(dir), *c.start) << c.name;
  }
}

// Something the installer did not leave at one of its own names: status names it, and
// install leaves the directory as it is.
TEST(Installer, AFolderAtTheInstallersOwnNamesIsNamedAndLeftAlone) {
  for (const wchar_t* name : {L"claude.exe.murvo-new", L"murvo-install.lock"}) {
    versionFolder folder;
    const std::wstring dir = folder.add(L"2.1.351", notInstalled);
    ASSERT_TRUE(CreateDirectoryW((dir + L"\\" + name).c_str(), nullptr));
    const std::string said = e2e::utf8(name) + " is not ";
    outcome result = folder.run({L"status", dir});
    EXPECT_EQ(result.exitCode, 78u);
    EXPECT_NE(result.output.find(said), std::string::npos) << result.output;
    result = folder.run({L"install", dir});
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_EQ(result.output.rfind("refused, nothing written: " + e2e::utf8(dir), 0), 0u)
        << result.output;
    EXPECT_EQ(filesIn(dir), notInstalled);
  }
}

// A DIR position holding what looks like a command or an option, or nothing: nothing is
// done at all.
TEST(Installer, ACommandLineThatSaysMoreThanOneThingWritesNothing) {
  versionFolder folder;
  const std::wstring dir = folder.add(L"2.1.351", notInstalled);
  const std::vector<std::vector<std::wstring>> lines{
      {L"install", L"/dry-run", dir}, {dir, L"uninstall"}, {L"install", L""}};
  for (const auto& line : lines) {
    const outcome result = folder.run(line);
    EXPECT_EQ(result.exitCode, 64u) << result.errors;
    EXPECT_EQ(filesIn(dir), notInstalled);
  }
}

TEST(Installer, ADirectoryThatRefusesNewFilesChangesNothing) {
  versionFolder folder;
  const std::wstring dir = folder.add(L"2.1.351", notInstalled);
  // Deny everyone the right to add a file: the trampoline cannot be written beside.
  const std::wstring sddl_command = L"icacls \"" + dir + L"\" /deny *S-1-1-0:(AD,WD)";
  const int denied = _wsystem(sddl_command.c_str());
  const auto allow = [&] { _wsystem((L"icacls \"" + dir + L"\" /remove:d *S-1-1-0").c_str()); };
  // Whether the system holds to the list, tried with a file of the test's own (Wine does not).
  const std::wstring probe = dir + L"\\probe.tmp";
  const HANDLE made = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (made != INVALID_HANDLE_VALUE) {
    CloseHandle(made);
    DeleteFileW(probe.c_str());
    allow();
    GTEST_SKIP() << "this system does not enforce a directory's access list: a file was made in "
                    "one that denies everyone to add files (icacls exited with "
                 << denied << ")";
  }
  ASSERT_EQ(denied, 0);
  const outcome result = folder.run({L"install", dir});
  allow();
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_NE(result.output.find("failed: "), std::string::npos) << result.output;
  EXPECT_EQ(filesIn(dir), notInstalled);
}

TEST(Installer, ALinkIsNeverWritten) {
  versionFolder folder;
  const std::wstring real = folder.add(L"elsewhere", notInstalled);
  const std::wstring dir = folder.add(L"2.1.351", {});
  const std::string refused =
      testsupport::makeSymbolicLink(dir + L"\\claude.exe", real + L"\\claude.exe");
  if (!refused.empty()) GTEST_SKIP() << refused;
  const outcome result = folder.run({L"install", dir});
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_NE(result.output.find("link or reparse point"), std::string::npos) << result.output;
  EXPECT_EQ(filesIn(real), notInstalled);
  EXPECT_FALSE(testsupport::exists(dir + L"\\claude.vendor.exe"));
}

// A maker of one kind of link at a path to a target: nothing, or why the system made none.
using linkMaker = std::string (*)(const std::wstring& link, const std::wstring& target);

// Links of one kind planted at each of the installer's own names, to a file outside the
// version directory (text, and a trampoline of another build, which only the link's
// detection tells from a leftover) and to the directory's own claude.exe: install and
// uninstall name what is there and leave it, and what it leads to, as it was. A junction
// leads to the folder that holds the file. Nothing, or why no link of the kind was made.
std::string plantedLinksAreLeftAlone(linkMaker make, bool to_folder) {
  const struct {
    const char* name;
    const fileSet* start;
    const wchar_t* command;
    bool writes;  // the run has a write to make, which the planted link refuses
  } runs[] = {{"install, not installed", &notInstalled, L"install", true},
              {"install, routed", &routed, L"install", false},
              {"uninstall, routed", &routed, L"uninstall", true}};
  for (const wchar_t* name :
       {L"claude.exe.murvo-new", L"claude.exe.murvo-old", L"murvo-install.lock"}) {
    for (const wchar_t* target : {L"notes.txt", L"copy.exe", L"claude.exe"}) {
      for (const auto& run : runs) {
        versionFolder folder;
        const fileSet outside{{L"notes.txt", "the user's own notes\r\n"},
                              {L"copy.exe", otherBuildBytes()}};
        const std::wstring elsewhere = folder.add(L"elsewhere", outside);
        const std::wstring dir = folder.add(L"2.1.351", *run.start);
        const std::wstring leads_to = std::wstring(target) == L"claude.exe" ? dir : elsewhere;
        const std::wstring link = dir + L"\\" + name;
        if (std::string refused = make(link, to_folder ? leads_to : leads_to + L"\\" + target);
            !refused.empty()) {
          return refused;
        }
        const std::string what = e2e::utf8(name) + " to " + e2e::utf8(target) + ", " + run.name;
        const fileSet before = filesIn(dir);
        const outcome result = folder.run({run.command, dir});
        if (run.writes) {
          EXPECT_EQ(result.exitCode, 1u) << what << ": " << result.output << result.errors;
          EXPECT_NE(result.output.find(e2e::utf8(name)), std::string::npos)
              << what << ": " << result.output;
        } else {
          EXPECT_EQ(result.exitCode, 0u) << what << ": " << result.output << result.errors;
        }
        EXPECT_EQ(filesIn(dir), before) << what << ": " << result.output;
        for (const auto& [file, bytes] : outside) {
          EXPECT_EQ(bytesOf(elsewhere + L"\\" + file), bytes) << what << ": " << result.output;
        }
        EXPECT_NE(GetFileAttributesW(link.c_str()), INVALID_FILE_ATTRIBUTES) << what;
      }
    }
  }
  return "";
}

TEST(InstallerLinks, AHardLinkAtItsOwnNamesIsLeftAloneAndWhatItLeadsToIntact) {
  const std::string refused = plantedLinksAreLeftAlone(testsupport::makeHardLink, false);
  if (!refused.empty()) GTEST_SKIP() << refused;
}

// The kind of link that Wine shows as a plain file, and that any handle follows there: only
// its final path tells it from the file it leads to.
TEST(InstallerLinks, AUnixSymbolicLinkAtItsOwnNamesIsLeftAloneAndWhatItLeadsToIntact) {
  if (!testsupport::underWine()) GTEST_SKIP() << "Unix symbolic links are made under Wine only";
  const std::string refused = plantedLinksAreLeftAlone(
      [](const std::wstring& link, const std::wstring& target) -> std::string {
        return testsupport::makeUnixSymlink(target, link) ? "" : "ln -s made no link";
      },
      false);
  if (!refused.empty()) GTEST_SKIP() << refused;
}

TEST(InstallerLinks, ASymbolicLinkAtItsOwnNamesIsLeftAloneAndWhatItLeadsToIntact) {
  const std::string refused = plantedLinksAreLeftAlone(
      [](const std::wstring& link, const std::wstring& target) {
        return testsupport::makeSymbolicLink(link, target);
      },
      false);
  if (!refused.empty()) GTEST_SKIP() << refused;
}

TEST(InstallerLinks, AJunctionAtItsOwnNamesIsLeftAloneAndWhatItLeadsToIntact) {
  const std::string refused = plantedLinksAreLeftAlone(testsupport::makeJunction, true);
  if (!refused.empty()) GTEST_SKIP() << refused;
}

// Claude Desktop's session keeps claude.exe, and the Claude Code behind it, running. Windows
// lets a running program be renamed but not replaced: uninstall sets the running trampoline
// aside, says so, and the next run removes it once it has ended. (Wine lets a running
// program be replaced, so there the one-step rename succeeds and no note is needed.)
TEST(Installer, WhileClaudeCodeRunsBehindTheTrampolineUninstallAndInstallStillWork) {
  versionFolder folder;
  const std::wstring dir = folder.add(L"2.1.351", routed);
  e2e::launch how;
  how.program = dir + L"\\claude.exe";
  how.commandLine = e2e::quoteArgument(how.program);
  how.environment[L"STAND_IN_SLEEP_MS"] = L"60000";
  how.environment[L"MURVO_DESKTOP_CONF"] = dir + L"\\no-gateway.conf";
  const HANDLE session = e2e::startProcess(how, {dir + L".session.out", dir + L".session.err"});
  ASSERT_NE(session, nullptr);
  for (int waited = 0; testsupport::processesIn(dir).size() < 2 && waited < 10000; waited += 20) {
    Sleep(20);
  }
  ASSERT_EQ(testsupport::processesIn(dir).size(), 2u) << "the trampoline and its child";

  outcome result = folder.run({L"uninstall", dir});
  fileSet left = filesIn(dir);
  EXPECT_EQ(left[L"claude.exe"], claudeCodeBytes());
  EXPECT_EQ(left.count(L"claude.vendor.exe"), 0u);
  const bool set_aside = result.output.find("still running") != std::string::npos;
  EXPECT_EQ(set_aside, left.count(L"claude.exe.murvo-old") == 1) << result.output;
  // A trampoline still running under its set-aside name is a file of this project left.
  EXPECT_EQ(result.exitCode, set_aside ? 1u : 0u) << result.output << result.errors;
  if (!testsupport::underWine()) {
    EXPECT_TRUE(set_aside) << result.output;
  }

  result = folder.run({L"install", dir});  // Claude Code still runs: it is renamed, not replaced
  EXPECT_EQ(result.exitCode, 0u) << result.output << result.errors;
  TerminateProcess(session, 1);  // the job takes the child with it
  WaitForSingleObject(session, 10000);
  CloseHandle(session);
  for (int waited = 0; !testsupport::processesIn(dir).empty() && waited < 10000; waited += 20) {
    Sleep(20);
  }
  result = folder.run({L"install", dir});
  EXPECT_EQ(result.exitCode, 0u) << result.output << result.errors;
  EXPECT_EQ(filesIn(dir), routed) << "the set-aside trampoline is removed";
}

// The installer is ended from outside at moments spread across an install, an uninstall and
// the clearing of a trampoline left without Claude Code. After each, Claude Code is there
// under one of its two names (where it was), status names the state, and the next run of the
// same command finishes the job.
TEST(Installer, EndedAtAnyMomentItLosesNothingAndTheNextRunFinishes) {
  LARGE_INTEGER frequency, begin, now;
  QueryPerformanceFrequency(&frequency);
  auto elapsed_ms = [&] {
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart - begin.QuadPart) / frequency.QuadPart;
  };
  const std::set<std::string> named{"routed", "not installed", "interrupted",
                                    "other trampoline build"};
  std::map<std::string, int> reached;
  int runs = 0;
  std::string faults;
  // A trampoline without Claude Code, twice: what repair clears, the directory with it.
  const fileSet twice{{L"claude.exe", trampolineBytes()},
                      {L"claude.vendor.exe", trampolineBytes()}};
  const fileSet gone;
  const struct {
    const wchar_t* command;
    const fileSet& start;
    const fileSet& done;  // nothing: the directory is gone
    int steps;
  } modes[] = {{L"install", notInstalled, routed, 40},
               {L"uninstall", routed, notInstalled, 40},
               {L"repair", twice, gone, 20}};
  for (const auto& mode : modes) {
    const wchar_t* command = mode.command;
    const fileSet& start = mode.start;
    const fileSet& done = mode.done;
    const bool clearing = done.empty();
    // The moments are counted from when the installer takes the directory's lock, right
    // before its first write; how long it works after that is measured once here.
    const auto await_lock = [&](const std::wstring& dir, HANDLE process) {
      const std::wstring lock = dir + L"\\murvo-install.lock";
      while (GetFileAttributesW(lock.c_str()) == INVALID_FILE_ATTRIBUTES &&
             WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
      }
      QueryPerformanceCounter(&begin);
    };
    versionFolder timing;
    const std::wstring timed = timing.add(L"v", start);
    HANDLE first = timing.start({command, timed});
    await_lock(timed, first);
    WaitForSingleObject(first, 20000);
    const double working_ms = elapsed_ms();
    CloseHandle(first);
    ASSERT_EQ(filesIn(timed), done);
    const int steps = mode.steps;
    for (int step = 0; step <= steps; ++step) {
      versionFolder folder;
      const std::wstring dir = folder.add(L"v", start);
      const double delay_ms = working_ms * step / steps;
      HANDLE process = folder.start({command, dir});
      ASSERT_NE(process, nullptr);
      await_lock(dir, process);
      while (elapsed_ms() < delay_ms) {
      }
      TerminateProcess(process, 9);
      WaitForSingleObject(process, 10000);
      CloseHandle(process);
      ++runs;
      const fileSet left = filesIn(dir);
      const auto at = [&](const wchar_t* name) {
        auto found = left.find(name);
        return found == left.end() ? std::string() : found->second;
      };
      const std::string where =
          e2e::utf8(command) + " ended " + std::to_string(delay_ms) + " ms after its lock";
      if (!clearing && at(L"claude.exe") != claudeCodeBytes() &&
          at(L"claude.vendor.exe") != claudeCodeBytes()) {
        faults += where + ": Claude Code lost; ";
        continue;
      }
      // Cleared, the directory is gone or holds no version files: status has no line for it.
      if (clearing && GetFileAttributesW(dir.c_str()) == INVALID_FILE_ATTRIBUTES) {
        ++reached["gone"];
        continue;
      }
      const std::string state = stateOf(folder, dir);
      ++reached[state.empty() ? "emptied" : state];
      if (!(clearing ? state == "broken" || state.empty() : named.count(state) > 0)) {
        faults += where + ": status says " + state + "; ";
      }
      if (clearing && state.empty()) continue;
      const outcome finished = folder.run({command, dir});
      if (finished.exitCode != 0 || filesIn(dir) != done) {
        faults += where + ": the next " + e2e::utf8(command) + " did not finish (" +
                  finished.output + ")";
      }
    }
  }
  std::string states;
  for (const auto& [state, count] : reached) {
    states += state + " " + std::to_string(count) + "; ";
  }
  RecordProperty("runs", runs);
  RecordProperty("states", states);
  std::printf("kill sweep: %d runs; states reached: %s\n", runs, states.c_str());
  EXPECT_EQ(faults, "");
  EXPECT_GE(reached.size(), 2u) << states;
}

}  // namespace
