#include "installer/program.h"

#include <algorithm>

#include "base/blank.h"
#include "base/build_info.h"
#include "base/exit_status.h"
#include "base/identification.h"
#include "config/start_judgement.h"
#include "config/variables.h"
#include "image/pe.h"
#include "installer/carry_out.h"
#include "installer/folders.h"
#include "installer/inspect.h"
#include "installer/plan.h"
#include "installer/report.h"
#include "paths/windows_path.h"
#include "platform/entry_kind.h"
#include "text/fold_equal.h"
#include "text/format.h"
#include "text/quote.h"

namespace trampoline::installer {
namespace {

constexpr int exitAllDone = 0;

constexpr std::string_view usage =
    "usage: murvo-desktop-install [status|install|repair|uninstall] [--dry-run]\n"
    "                             [--allow-downgrade] [--json] [DIR...]\n"
    "       murvo-desktop-install --version | --help\n"
    "\n"
    "Puts the Murvo Desktop trampoline in place in Claude Desktop's version directories, says\n"
    "where it is, and takes it out again. A DIR is a version directory (it holds claude.exe or\n"
    "claude.vendor.exe) or a folder whose subdirectories are version directories. Without a\n"
    "DIR it takes those listed in MURVO_DESKTOP_VERSIONS, separated by \";\" (%NAME% expanded;\n"
    "one that is not there yet is skipped), and without that variable the folders where\n"
    "Claude Desktop keeps them for this user: %APPDATA%\\Claude\\claude-code and, for a\n"
    "packaged install,\n"
    "%LOCALAPPDATA%\\Packages\\Claude_*\\LocalCache\\Roaming\\Claude\\claude-code.\n"
    "\n"
    "  status     one line per version directory: routed (the trampoline is in place and\n"
    "             the gateway.conf this user's runs read routes them), routed, incomplete\n"
    "             (routed, but configured lines do not reach Claude Code: which), unrouted\n"
    "             or refused (in place, but every start is unrouted, or refused with 78, and\n"
    "             why), other trampoline build (which), not installed, interrupted, broken,\n"
    "             foreign or removed; it writes nothing\n"
    "  install    puts the trampoline in place in every version directory, and removes a\n"
    "             trampoline left without Claude Code (with its directory, once empty); a\n"
    "             newer trampoline build is left as it is\n"
    "  repair     the same, ending as a remediation does (below); so does no command\n"
    "  uninstall  puts Claude Code back as claude.exe where the trampoline is, and removes\n"
    "             every file of this project\n"
    "  --dry-run  says what install, repair or uninstall would do, and writes nothing\n"
    "  --allow-downgrade  lets install or repair replace a newer trampoline build\n"
    "  --json     the report as one JSON document (\"format\": \"murvo-desktop-install\",\n"
    "             \"version\": 2), with the host, the user and the time\n"
    "  --version  the version and build of the installer\n"
    "  --help     this text\n"
    "\n"
    "Exit status:\n"
    "   0  status: every version directory is routed, or the search found none (nothing to\n"
    "      route for this user); install: the trampoline is in place in every one; repair:\n"
    "      nothing is left that it could fix; uninstall: no file of this project is left\n"
    "   1  status: repair would make them so; install, repair, uninstall: a write failed or\n"
    "      was cut short (nothing is lost; status says where it stopped, and the next run\n"
    "      finishes it); install: also one left as it is; uninstall: also a trampoline\n"
    "      set aside that still runs\n"
    "  64  a bad command line, or a MURVO_DESKTOP_VERSIONS that lists no folder\n"
    "  66  a DIR cannot be read, is no folder or holds no version directory; or the folders\n"
    "      of MURVO_DESKTOP_VERSIONS hold none (the message says where it looked)\n"
    "  70  this installer is damaged: it carries no trampoline\n"
    "  74  the report could not be written to standard output (the directories were\n"
    "      handled; status says how)\n"
    "  78  status: only an administrator can make one routed: configured lines that do not\n"
    "      reach Claude Code, no usable gateway.conf, runs refused, a broken or foreign\n"
    "      directory, a newer build kept, or something at the installer's own names\n";

struct commandLine {
  command what = command::repair;
  bool json = false;
  bool dryRun = false;
  bool allowDowngrade = false;
  bool help = false;
  bool version = false;
  bool commandGiven = false;
  std::vector<std::string> directories;
  std::string error;
};

bool isCommandWord(std::string_view word) {
  return word == "status" || word == "install" || word == "repair" || word == "uninstall";
}

// A Windows user's spelling of an option: /json, /dry-run, /help. Taken for a DIR, it would
// do what was not asked.
bool isSlashOption(std::string_view word) {
  return word == "/json" || word == "/dry-run" || word == "/help" || word == "/h";
}

// The whole line is read before anything is done: a word that looks like a command or an
// option where a DIR stands is a mistake, never a directory to write in.
commandLine parseArguments(const std::vector<std::string>& arguments) {
  commandLine parsed;
  bool options = true;
  const auto refuse = [&](std::string text) {
    if (parsed.error.empty()) parsed.error = std::move(text);
  };
  for (const std::string& argument : arguments) {
    if (options && argument == "--") {
      options = false;
    } else if (options && argument == "--json") {
      parsed.json = true;
    } else if (options && argument == "--dry-run") {
      parsed.dryRun = true;
    } else if (options && argument == "--allow-downgrade") {
      parsed.allowDowngrade = true;
    } else if (options && (argument == "--help" || argument == "-h" || argument == "/?")) {
      parsed.help = true;
    } else if (options && argument == "--version") {
      parsed.version = true;
    } else if (options && argument.size() > 1 && argument.front() == '-') {
      refuse(formatMessage("unknown option %q", {argument}));
    } else if (options && isSlashOption(argument)) {
      refuse(formatMessage("unknown option %q: options are written --%s",
                           {argument, std::string_view(argument).substr(1)}));
    } else if (options && !parsed.commandGiven && parsed.directories.empty() &&
               isCommandWord(argument)) {
      parsed.commandGiven = true;
      parsed.what = argument == "status"      ? command::status
                    : argument == "uninstall" ? command::uninstall
                    : argument == "repair"    ? command::repair
                                              : command::install;
    } else if (options && isCommandWord(argument)) {
      refuse(formatMessage("%q stands where a DIR goes: the command comes first, and only once",
                           {argument}));
    } else if (argument.empty()) {
      refuse("an empty DIR: name the version directory, or the folder that holds them");
    } else {
      parsed.directories.push_back(argument);
    }
  }
  if (parsed.error.empty() && parsed.dryRun && parsed.what == command::status) {
    parsed.error = "--dry-run goes with install, repair or uninstall";
  }
  if (parsed.error.empty() && parsed.allowDowngrade && parsed.what != command::install &&
      parsed.what != command::repair) {
    parsed.error = "--allow-downgrade goes with install or repair";
  }
  return parsed;
}

// More than the repair program's file holds: its version resource lies near its end.
constexpr size_t largestProgramRead = 16 * 1024 * 1024;

constexpr std::string_view noVersions =
    "holds no version directory (neither it nor a folder in it holds claude.exe or "
    "claude.vendor.exe)";

// Why a folder that is there cannot be listed, in words, naming it.
std::string cannotRead(const std::string& path, const error& why) {
  return "cannot read " + shownPath(path) + ": " + why.message;
}

}  // namespace

bool isVersionFileName(std::string_view name) {
  return foldEqual(name, claudeName) || foldEqual(name, vendorName);
}

bool holdsVersionFiles(const std::vector<directoryEntry>& entries) {
  for (const directoryEntry& entry : entries) {
    if (isVersionFileName(entry.name)) return true;
  }
  return false;
}

result<std::vector<std::string>> versionDirectoriesOf(installFileSystem& fs, const std::string& dir,
                                                      std::vector<unreadable>& failures) {
  result<std::vector<directoryEntry>> listed = fs.listDirectory(dir);
  if (!listed.ok()) return error{cannotRead(dir, listed.failure())};
  if (holdsVersionFiles(listed.value())) return std::vector<std::string>{dir};
  std::vector<std::string> found;
  for (const directoryEntry& entry : listed.value()) {
    if ((entry.attributes & fileFacts::attributeDirectory) == 0 ||
        (entry.attributes & fileFacts::attributeReparsePoint) != 0) {
      continue;
    }
    const std::string below = joinPath(dir, entry.name);
    result<std::vector<directoryEntry>> inner = fs.listDirectory(below);
    if (!inner.ok()) {
      failures.push_back({below, cannotRead(below, inner.failure())});
    } else if (holdsVersionFiles(inner.value())) {
      found.push_back(below);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

namespace {

// What stands at a folder to be taken: a folder (links followed, as for any path a user
// names), nothing, or something else, which is said in words.
enum class folderFound { folder, absent, other };
folderFound lookAtFolder(fileReader& files, const std::string& path, std::string& said) {
  result<std::optional<fileStatus>> status = files.entryStatus(path);
  if (!status.ok()) {
    said = cannotRead(path, status.failure());
    return folderFound::other;
  }
  if (!status.value()) {
    said = "cannot read " + shownPath(path) + ": the folder does not exist";
    return folderFound::absent;
  }
  const fileStatus& entry = *status.value();
  if ((entry.attributes & fileFacts::attributeDirectory) != 0) return folderFound::folder;
  said = shownPath(path) + (classifyEntry(entry.attributes, entry.reparseTag, entry.fileType) ==
                                    entryKind::regularFile
                                ? " is a file, not a folder"
                                : " is not a folder");
  return folderFound::other;
}

// The user the installer runs as, as the logon session names them: DOMAIN\name. The
// programs' port stays without a call beyond kernel32 for it.
std::string userOf(envLookup& env) {
  const std::string name = env.get(userNameVariable).value_or(std::string());
  const std::string domain = env.get(userDomainVariable).value_or(std::string());
  return domain.empty() || name.empty() ? name : domain + "\\" + name;
}

// Whether a watcher holds its name in this session, and the build of the first of the
// session's repair programs whose file says it.
watcherSeen lookForWatcher(programSystem& sys) {
  watcherSeen seen;
  const result<bool> held = sys.sessionHoldsName(watcherName);
  if (!held.ok()) {
    seen.problem = held.failure().message;
    return seen;
  }
  seen.running = held.value();
  if (!held.value()) return seen;
  const result<std::vector<std::string>> programs = sys.sessionProgramsNamed(repairProgramFile);
  if (!programs.ok()) {
    seen.problem = programs.failure().message;
    return seen;
  }
  for (const std::string& path : programs.value()) {
    result<std::unique_ptr<openFile>> opened = sys.files().openForReading(path);
    if (!opened.ok() || !opened.value()) continue;
    const result<std::string> bytes = opened.value()->read(largestProgramRead);
    if (!bytes.ok()) continue;
    seen.build = image::versionOf(bytes.value());
    if (seen.build) break;
  }
  return seen;
}

// Who says a run's complaints: the installer on a console names itself on each and says what
// to pass on its command line; the repair program's log says neither.
struct voice {
  bool console = true;
};

void complain(programSystem& sys, const voice& speaker, std::string_view text) {
  sys.writeError((speaker.console ? std::string(programName) + ": " : std::string()) +
                 std::string(text) + "\n");
}

// The road of a command, once its line is read: the folders taken, each version directory
// in them carried out, the report written.
int carryOutRun(programSystem& sys, const installerParts& run, const commandLine& command,
                const voice& speaker) {
  installFileSystem& changes = run.changes;
  envLookup& env = sys.environment();
  result<std::vector<takenFolder>> chosen =
      foldersToTake(command.directories, env, sys.files(), changes);
  if (!chosen.ok()) {
    complain(sys, speaker, chosen.failure().message);
    return exitNoInput;
  }
  const std::vector<takenFolder>& folders = chosen.value();
  const bool searched = command.directories.empty() && !env.get(versionsVariable);
  if (folders.empty() && !searched) {
    complain(sys, speaker,
             speaker.console
                 ? "no DIR given and MURVO_DESKTOP_VERSIONS is set but lists no directory: pass "
                   "the version directory, or the folder that holds the version directories, or "
                   "list them in MURVO_DESKTOP_VERSIONS, separated by \";\""
                 : "MURVO_DESKTOP_VERSIONS is set but lists no directory");
    return exitUsage;
  }

  // Without a command the first word is a DIR; a mistyped command, a word that is no
  // directory, must not let the rest be repaired unasked.
  if (!command.commandGiven && !command.directories.empty()) {
    const std::string& first = command.directories.front();
    if (first.find_first_of("\\/:.") == std::string::npos && !changes.listDirectory(first).ok()) {
      complain(
          sys, speaker,
          formatMessage("%q is neither a command (status, install, repair, uninstall) nor a DIR",
                        {first}));
      return exitUsage;
    }
  }

  // A folder named on the command line must be there and hold version directories; one
  // listed in the variable or found by the search may not be yet (Claude Desktop not
  // started, Claude Code not downloaded), which is said and changes no status.
  runReport report;
  report.what = command.what;
  report.dryRun = command.dryRun;
  // Located and judged once, as every start of the trampoline does it.
  report.runs = judgeStart(sys.files(), env, sys.policyValues());
  // Who can put a directory right depends on what the runs make of the configuration.
  installerParts judged = run;
  judged.runs = startsOf(report.runs);
  report.repairLog = repairLogPath(env);
  std::vector<outcome>& outcomes = report.outcomes;
  std::vector<unreadable>& failures = report.failures;
  std::vector<folderLooked>& looked = report.folders;
  std::vector<std::string> notes;  // said on standard error, changing no status
  for (const takenFolder& folder : folders) {
    const bool named = folder.source == folderSource::argument;
    std::string said;
    const folderFound there = lookAtFolder(sys.files(), folder.path, said);
    looked.push_back({folder, there == folderFound::folder});
    if (there == folderFound::absent && !named) {
      if (folder.source == folderSource::variable) notes.push_back(said + " (skipped)");
      continue;
    }
    if (there != folderFound::folder) {
      failures.push_back({folder.path, said});
      continue;
    }
    result<std::vector<std::string>> found = versionDirectoriesOf(changes, folder.path, failures);
    if (!found.ok()) {
      failures.push_back({folder.path, found.failure().message});
      continue;
    }
    if (found.value().empty() && named) {
      failures.push_back({folder.path, shownPath(folder.path) + " " + std::string(noVersions)});
    } else if (found.value().empty()) {
      notes.push_back(shownPath(folder.path) + " " + std::string(noVersions) + " (skipped)");
    }
    for (const std::string& version : found.value()) {
      outcomes.push_back(carryOut(judged, command.what, command.dryRun, version,
                                  inspect(run.files, changes, version, run.trampoline)));
    }
  }
  // Nothing at all to look at: where the search of Claude Desktop's own folders found none,
  // there is nothing to route for this user, which is said; a folder named or listed, or a
  // search with nowhere to look, is no success that a detection rule may take for one.
  if (outcomes.empty() && failures.empty()) {
    std::vector<std::string> where;
    if (searched) {
      where = desktopFoldersLookedAt(env);
    } else {
      for (const takenFolder& folder : folders) where.push_back(folder.path);
    }
    std::string said = "found no version directory of Claude Desktop";
    if (where.empty()) {
      said += ": APPDATA and LOCALAPPDATA are not set";
    } else {
      said += ": looked in ";
      for (size_t i = 0; i < where.size(); ++i) {
        said += (i == 0 ? "" : i + 1 == where.size() ? " and " : ", ") + shownPath(where[i]);
      }
    }
    if (searched && !where.empty()) {
      notes.push_back(said + "; nothing to route for this user");
    } else {
      if (speaker.console) said += "; pass the folder that holds the version directories";
      failures.push_back({"", said});
    }
  }

  const int status = failures.empty() ? statusOfRun(report) : exitNoInput;

  // The text report goes line by line; the first line that fails ends it.
  maybeError unwritten;
  if (command.json) {
    report.watcher = lookForWatcher(sys);
    report.host = sys.hostName();
    report.user = userOf(env);
    report.time = sys.secondsSinceEpoch();
    unwritten = sys.writeOutput(jsonReport(report, status));
  } else {
    for (size_t i = 0; i < outcomes.size() && !unwritten; ++i) {
      unwritten = sys.writeOutput(textLine(report, outcomes[i]));
    }
  }
  for (const std::string& note : notes) complain(sys, speaker, note);
  for (const unreadable& one : failures) complain(sys, speaker, one.reason);
  if (command.what == command::status && report.repairLog) {
    complain(sys, speaker, "the repair program's log: " + shownPath(*report.repairLog));
  }
  // A report that did not reach its reader leaves a script blind: it must not pass for done.
  if (unwritten) {
    complain(sys, speaker, "could not write the report: " + unwritten->message);
    return exitIoError;
  }
  return status;
}

}  // namespace

int runInstaller(programSystem& sys, installFileSystem& changes, std::string_view trampoline,
                 const std::vector<std::string>& arguments) {
  const commandLine command = parseArguments(arguments);
  const installerParts run{sys.files(), changes, trampoline, carriedBuild(command.allowDowngrade)};
  const voice speaker;
  if (command.help || command.version) {
    if (const maybeError unwritten =
            sys.writeOutput(command.help ? std::string(usage) : versionLine(programName))) {
      complain(sys, speaker,
               std::string(command.help ? "could not write the help: "
                                        : "could not write the version: ") +
                   unwritten->message);
      return exitIoError;
    }
    return exitAllDone;
  }
  if (!command.error.empty()) {
    complain(sys, speaker, command.error);
    sys.writeError(usage);
    return exitUsage;
  }
  if (!carriesIdentificationMarker(trampoline)) {
    complain(sys, speaker, "this installer is damaged: it carries no trampoline");
    return exitSoftware;
  }
  return carryOutRun(sys, run, command, speaker);
}

int repairDirectories(programSystem& sys, installFileSystem& changes, std::string_view trampoline,
                      const std::vector<std::string>& directories) {
  commandLine command;
  command.commandGiven = true;
  command.directories = directories;
  const installerParts run{sys.files(), changes, trampoline, carriedBuild()};
  if (!carriesIdentificationMarker(trampoline)) {
    complain(sys, voice{false}, "this program is damaged: it carries no trampoline");
    return exitSoftware;
  }
  return carryOutRun(sys, run, command, voice{false});
}

}  // namespace trampoline::installer
