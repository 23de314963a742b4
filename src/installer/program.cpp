#include "installer/program.h"

#include <algorithm>

#include "base/blank.h"
#include "base/build_info.h"
#include "base/identification.h"
#include "installer/apply.h"
#include "installer/inspect.h"
#include "installer/plan.h"
#include "installer/report.h"
#include "paths/windows_path.h"
#include "platform/entry_kind.h"
#include "text/fold_equal.h"
#include "text/format.h"

namespace trampoline::installer {
namespace {

constexpr int exitAllDone = 0;
constexpr int exitNotAllDone = 1;
constexpr int exitUsage = 64;     // EX_USAGE
constexpr int exitNoInput = 66;   // EX_NOINPUT
constexpr int exitSoftware = 70;  // EX_SOFTWARE
constexpr int exitIoError = 74;   // EX_IOERR

constexpr std::string_view usage =
    "usage: murvo-desktop-install [status|install|repair|uninstall] [--dry-run] [--json] [DIR...]\n"
    "\n"
    "Puts the Murvo Desktop trampoline in place in Claude Desktop's version directories, says\n"
    "where it is, and takes it out again. A DIR is a version directory (it holds claude.exe or\n"
    "claude.vendor.exe) or a folder whose subdirectories are version directories. Without a\n"
    "DIR it takes those listed in MURVO_DESKTOP_VERSIONS, separated by \";\".\n"
    "\n"
    "  status     one line per version directory: routed, other trampoline build, not\n"
    "             installed, interrupted, broken or foreign\n"
    "  install    makes every version directory routed; repair is the same, and so is no\n"
    "             command at all\n"
    "  uninstall  puts Claude Code back as claude.exe where the trampoline is\n"
    "  --dry-run  says what install or uninstall would do, and writes nothing\n"
    "  --json     the report as one JSON document (\"format\": \"murvo-desktop-install\",\n"
    "             \"version\": 1)\n"
    "  --version  the version and build of the installer\n"
    "  --help     this text\n"
    "\n"
    "Exit status:\n"
    "   0  every version directory is (or, for uninstall, no longer is) routed\n"
    "   1  one is not: broken, foreign, or a write failed (nothing is lost; status says where\n"
    "      it stopped, and install or uninstall finishes it)\n"
    "  64  a bad command line, or no DIR and no MURVO_DESKTOP_VERSIONS\n"
    "  66  a DIR cannot be read or holds no version directory\n"
    "  70  this installer is damaged: it carries no trampoline\n"
    "  74  the report could not be written to standard output (the directories were\n"
    "      handled; status says how)\n";

struct commandLine {
  command what = command::install;
  bool json = false;
  bool dryRun = false;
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
    parsed.error = "--dry-run goes with install or uninstall";
  }
  return parsed;
}

// The directories of MURVO_DESKTOP_VERSIONS: blanks around each, and the double quotes a
// Windows user writes around a path, taken off; empty ones left out.
std::vector<std::string> listedDirectories(std::string_view value) {
  std::vector<std::string> found;
  for (size_t at = 0; at <= value.size();) {
    size_t end = value.find(';', at);
    if (end == std::string_view::npos) end = value.size();
    std::string_view one = value.substr(at, end - at);
    while (!one.empty() && isBlank(one.front())) one.remove_prefix(1);
    while (!one.empty() && isBlank(one.back())) one.remove_suffix(1);
    if (one.size() >= 2 && one.front() == '"' && one.back() == '"') {
      one = one.substr(1, one.size() - 2);
    }
    if (!one.empty()) found.emplace_back(one);
    at = end + 1;
  }
  return found;
}

bool holdsVersionFiles(const std::vector<directoryEntry>& entries) {
  for (const directoryEntry& entry : entries) {
    if (foldEqual(entry.name, claudeName) || foldEqual(entry.name, vendorName)) return true;
  }
  return false;
}

// The version directories a DIR names: itself, or its immediate subdirectories that are
// version directories (links among them are not followed), in name order. A subdirectory
// that cannot be listed may be one: it goes among the unreadable, never unsaid.
result<std::vector<std::string>> versionDirectoriesOf(installFileSystem& fs, const std::string& dir,
                                                      std::vector<unreadable>& failures) {
  result<std::vector<directoryEntry>> listed = fs.listDirectory(dir);
  if (!listed.ok()) return listed.failure();
  if (holdsVersionFiles(listed.value())) return std::vector<std::string>{dir};
  const size_t failed_before = failures.size();
  std::vector<std::string> found;
  for (const directoryEntry& entry : listed.value()) {
    if ((entry.attributes & fileFacts::attributeDirectory) == 0 ||
        (entry.attributes & fileFacts::attributeReparsePoint) != 0) {
      continue;
    }
    const std::string below = joinPath(dir, entry.name);
    result<std::vector<directoryEntry>> inner = fs.listDirectory(below);
    if (!inner.ok()) {
      failures.push_back({below, inner.failure().message});
    } else if (holdsVersionFiles(inner.value())) {
      found.push_back(below);
    }
  }
  if (found.empty() && failures.size() == failed_before) {
    return error{
        "holds no version directory (neither it nor a folder in it holds claude.exe or "
        "claude.vendor.exe)"};
  }
  std::sort(found.begin(), found.end());
  return found;
}

// What a run works with: the system, the changes it makes, the trampoline it carries.
struct installerParts {
  programSystem& sys;
  installFileSystem& changes;
  std::string_view trampoline;
};

outcome handle(const installerParts& run, const commandLine& command, const std::string& dir) {
  outcome out;
  out.path = dir;
  const auto decide = [&](const inspection& found) {
    plan planned = planFor(command.what, found);
    out.before = found.state;
    out.detail = planned.why;
    out.done = planned.what;
    out.after = command.dryRun ? planned.expected : found.state;
    return planned;
  };
  plan planned = decide(inspect(run.sys.files(), dir, run.trampoline));
  if (command.dryRun || !planned.lock) return out;
  result<std::unique_ptr<directoryLock>> taken = run.changes.lockDirectory(joinPath(dir, lockName));
  if (!taken.ok() || !taken.value()) {
    out.done = action::refuse;
    out.result.ok = false;
    out.result.failure = taken.ok() ? "another installer is working in this directory; try again"
                                    : "could not take the lock: " + taken.failure().message;
    return out;
  }
  const std::unique_ptr<directoryLock> lock = std::move(taken.value());
  planned = decide(inspect(run.sys.files(), dir, run.trampoline));
  if (planned.what == action::refuse) return out;
  out.result = apply(run.changes, run.sys.files(), dir, planned, run.trampoline);
  // What is there now, looked at again: after a failure it is where the writes stopped.
  out.after = inspect(run.sys.files(), dir, run.trampoline).state;
  return out;
}

void complain(programSystem& sys, std::string_view text) {
  sys.writeError(std::string(programName) + ": " + std::string(text) + "\n");
}

}  // namespace

int runInstaller(programSystem& sys, installFileSystem& changes, std::string_view trampoline,
                 const std::vector<std::string>& arguments) {
  const installerParts run{sys, changes, trampoline};
  commandLine command = parseArguments(arguments);
  if (command.help || command.version) {
    if (const maybeError unwritten =
            sys.writeOutput(command.help ? std::string(usage) : versionLine(programName))) {
      complain(sys, std::string(command.help ? "could not write the help: "
                                             : "could not write the version: ") +
                        unwritten->message);
      return exitIoError;
    }
    return exitAllDone;
  }
  if (!command.error.empty()) {
    complain(sys, command.error);
    sys.writeError(usage);
    return exitUsage;
  }
  if (!carriesIdentificationMarker(trampoline)) {
    complain(sys, "this installer is damaged: it carries no trampoline");
    return exitSoftware;
  }
  if (command.directories.empty()) {
    const std::optional<std::string> listed = sys.environment().get(versionsVariable);
    if (listed) command.directories = listedDirectories(*listed);
    if (listed && command.directories.empty()) {
      complain(sys,
               "no DIR given and MURVO_DESKTOP_VERSIONS is set but lists no directory: pass the "
               "version directory, or the folder that holds the version directories, or list "
               "them in MURVO_DESKTOP_VERSIONS, separated by \";\"");
      return exitUsage;
    }
    if (command.directories.empty()) {
      complain(sys,
               "no DIR given and MURVO_DESKTOP_VERSIONS is not set: pass the version directory, "
               "or the folder that holds the version directories (for Claude Desktop, the folder "
               "its claude-code versions are unpacked into), or set MURVO_DESKTOP_VERSIONS to "
               "them, separated by \";\"");
      return exitUsage;
    }
  }

  // Without a command the first word is a DIR; a mistyped command, a word that is no
  // directory, must not let the rest be repaired unasked.
  if (!command.commandGiven) {
    const std::string& first = command.directories.front();
    if (first.find_first_of("\\/:.") == std::string::npos && !changes.listDirectory(first).ok()) {
      complain(sys, formatMessage(
                        "%q is neither a command (status, install, repair, uninstall) nor a DIR",
                        {first}));
      return exitUsage;
    }
  }

  std::vector<outcome> outcomes;
  std::vector<unreadable> failures;
  for (const std::string& dir : command.directories) {
    result<std::vector<std::string>> found = versionDirectoriesOf(changes, dir, failures);
    if (!found.ok()) {
      failures.push_back({dir, found.failure().message});
      continue;
    }
    for (const std::string& version : found.value()) {
      outcomes.push_back(handle(run, command, version));
    }
  }

  int status = exitAllDone;
  for (const outcome& one : outcomes) {
    if (command.what == command::status ? one.before != versionState::routed
                                        : !succeeded(command.what, one)) {
      status = exitNotAllDone;
    }
  }
  if (!failures.empty()) status = exitNoInput;

  // The text report goes line by line; the first line that fails ends it.
  maybeError unwritten;
  if (command.json) {
    unwritten =
        sys.writeOutput(jsonReport(command.what, command.dryRun, outcomes, failures, status));
  } else {
    for (size_t i = 0; i < outcomes.size() && !unwritten; ++i) {
      unwritten = sys.writeOutput(textLine(command.what, command.dryRun, outcomes[i]));
    }
  }
  for (const unreadable& one : failures) {
    complain(sys, formatMessage("%q: %s", {one.path, one.reason}));
  }
  // A report that did not reach its reader leaves a script blind: it must not pass for done.
  if (unwritten) {
    complain(sys, "could not write the report: " + unwritten->message);
    return exitIoError;
  }
  return status;
}

}  // namespace trampoline::installer
