#include "repair/program.h"

#include <algorithm>
#include <map>

#include "base/build_info.h"
#include "base/exit_status.h"
#include "base/version_directory.h"
#include "config/start_judgement.h"
#include "config/variables.h"
#include "installer/carry_out.h"
#include "installer/folders.h"
#include "installer/inspect.h"
#include "installer/program.h"
#include "paths/windows_path.h"
#include "repair/hand_over.h"
#include "repair/log.h"
#include "text/fold_equal.h"
#include "text/format.h"

namespace trampoline::repair {
namespace {

// Lines for the log, each stamped with the time; a log that cannot be written is said on
// standard error, which a start at logon does not have.
class logWriter {
 public:
  logWriter(programSystem& sys, watchSystem& watch) : sys_(sys), watch_(watch) {
    path_ = installer::repairLogPath(sys.environment()).value_or("");
  }
  void line(std::string_view text) {
    if (path_.empty()) return;
    if (maybeError failed =
            writeLogLine(watch_.logs(), path_, logLine(watch_.utcFileTime(), text))) {
      sys_.writeError(
          formatMessage("%s: could not write the log %q: %v\n", {programName, path_, *failed}));
    }
  }
  // Each line of the text, as one entry.
  void lines(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      if (end > at) line(text.substr(at, end - at));
      at = end + 1;
    }
  }

 private:
  programSystem& sys_;
  watchSystem& watch_;
  std::string path_;
};

// The installer's road, its report and its complaints going to the log line by line.
class loggedProgram final : public programSystem {
 public:
  loggedProgram(programSystem& base, logWriter& log) : base_(base), log_(log) {}
  envLookup& environment() override { return base_.environment(); }
  fileReader& files() override { return base_.files(); }
  policyReading policyValues() override { return base_.policyValues(); }
  std::string openable(const std::string& path) override { return base_.openable(path); }
  result<std::string> readInput(size_t) override { return std::string(); }
  maybeError writeOutput(std::string_view text) override {
    log_.lines(text);
    return std::nullopt;
  }
  void writeError(std::string_view text) override { log_.lines(text); }
  std::string hostName() override { return base_.hostName(); }
  int64_t secondsSinceEpoch() override { return base_.secondsSinceEpoch(); }
  result<bool> sessionHoldsName(std::string_view name) override {
    return base_.sessionHoldsName(name);
  }
  result<std::vector<std::string>> sessionProgramsNamed(std::string_view name) override {
    return base_.sessionProgramsNamed(name);
  }

 private:
  programSystem& base_;
  logWriter& log_;
};

struct commandLine {
  bool watch = false;
  bool takeOver = false;  // wait for the session's watcher to end, then take its place
  bool version = false;
  std::vector<std::string> directories;
  std::string error;
};

commandLine parseArguments(const std::vector<std::string>& arguments) {
  commandLine parsed;
  bool options = true;
  for (const std::string& argument : arguments) {
    if (options && argument == "--") {
      options = false;
    } else if (options && argument == "--watch") {
      parsed.watch = true;
    } else if (options && argument == "--take-over") {
      parsed.takeOver = true;
    } else if (options && argument == "--version") {
      parsed.version = true;
    } else if (options && (argument.starts_with("-") || argument.starts_with("/")) &&
               argument.size() > 1) {
      if (parsed.error.empty()) {
        parsed.error = formatMessage(
            "unknown option %q: usage: murvo-desktop-repair [--watch [--take-over]] [--version] "
            "[DIR...]",
            {argument});
      }
    } else if (argument.empty()) {
      if (parsed.error.empty()) parsed.error = "an empty DIR";
    } else {
      parsed.directories.push_back(argument);
    }
  }
  if (parsed.error.empty() && parsed.takeOver && !parsed.watch) {
    parsed.error = "--take-over goes with --watch";
  }
  return parsed;
}

// What the watcher sees of one version directory: the installer's inspection, from which it
// is repaired when the look decides so, and its claude.exe where one may be arriving.
struct seenDirectory {
  installer::inspection found;
  directoryLook look;
};

seenDirectory lookAt(fileReader& files, installFileSystem& names, const std::string& dir,
                     std::string_view trampoline) {
  seenDirectory seen_dir{installer::inspect(files, names, dir, trampoline), {}};
  directoryLook& look = seen_dir.look;
  look.state = seen_dir.found.state;
  const installer::entryFacts& claude = seen_dir.found.claudeFile;
  if (!claude.present || claude.kind != entryKind::regularFile) return seen_dir;
  downloadLook seen;
  seen.size = claude.size;
  seen.lastWriteTime = claude.lastWriteTime;
  seen.writerKeepsOut = claude.writerKeepsOut;
  if (claude.headers) {
    seen.wholeSize = claude.headers->imageEnd;
    seen.hasSignature = claude.headers->certificates.has_value();
  }
  look.claude = seen;
  return seen_dir;
}

// Reads claude.exe through, sharing everything, to prove it the file its signature states;
// gives the proof and the file's size and last-write time after the read.
provenLook proveClaude(installFileSystem& names, const std::string& dir) {
  provenLook taken;
  taken.found.verdict = image::proofVerdict::unreadable;
  result<std::unique_ptr<lookedFile>> opened = names.openToLook(joinPath(dir, claudeName));
  if (!opened.ok() || !opened.value()) {
    if (!opened.ok()) taken.found.failure = opened.failure();
    return taken;
  }
  lookedFile& file = *opened.value();
  result<std::string> head = file.readAt(0, image::headBytes);
  result<fileStatus> before = file.contentStatus();
  if (!head.ok() || !before.ok()) return taken;
  const std::optional<image::peHeaders> headers = image::headersOf(head.value());
  if (!headers) return taken;
  taken.found = image::proveImage(
      *headers, before.value().size,
      [&file](uint64_t offset, size_t size) { return file.readAt(offset, size); });
  result<fileStatus> after = file.contentStatus();
  if (!after.ok()) return taken;
  taken.of.size = after.value().size;
  taken.of.lastWriteTime = after.value().lastWriteTime;
  // Changed while it was read: what was read proves nothing of the file as it is now.
  if (after.value().size != before.value().size ||
      after.value().lastWriteTime != before.value().lastWriteTime) {
    taken.of.lastWriteTime = ~uint64_t{0};
  }
  return taken;
}

constexpr std::string_view kindName(image::digestKind kind) {
  return kind == image::digestKind::sha256 ? "SHA-256" : "SHA-1";
}

class watcher {
 public:
  watcher(programSystem& sys, const installer::installerParts& installer, watchSystem& watch,
          logWriter& log, std::vector<std::string> named, const watchTiming& timing)
      : sys_(sys),
        installer_(installer),
        watch_(watch),
        log_(log),
        named_(std::move(named)),
        timing_(timing) {
    result<std::string> path = watch_.programPath();
    if (path.ok()) program_ = std::move(path.value());
    if (const std::optional<programLook> file = ownFile())
      programFile_.startedFrom = file->identity;
  }

  // The folders as the installer takes them: those named, else MURVO_DESKTOP_VERSIONS, else
  // Claude Desktop's own, of which a packaged install may add one at any time. False when
  // there is nothing to watch at all.
  bool takeFolders() {
    envLookup& env = sys_.environment();
    result<std::vector<installer::takenFolder>> taken =
        installer::foldersToTake(named_, env, sys_.files(), installer_.changes);
    if (!taken.ok()) {
      if (told_[""] != taken.failure().message) log_.line(taken.failure().message);
      told_[""] = taken.failure().message;
      return !folders_.empty();
    }
    folders_.clear();
    for (const installer::takenFolder& folder : taken.value()) folders_.push_back(folder.path);
    awaited_.clear();
    if (named_.empty() && !env.get(versionsVariable)) {
      if (std::optional<std::string> packages = installer::packagesFolder(env)) {
        awaited_.push_back(std::move(*packages));
      }
    }
    return !folders_.empty();
  }

  // One full look at the start, after changes the system could not name and when the
  // folders may have changed; between them, a look only at the directories a change was in,
  // or whose own look asked for another.
  int run() {
    bool everything = true;
    bool woken = false;  // by a change, rather than by the time
    for (;;) {
      const std::optional<programLook> file = ownFile();
      const handOverVerdict upgrade =
          judgeProgramFile(programFile_, file, watch_.steadyMilliseconds(), timing_.quietMs);
      if (upgrade.start && handedOver(file->identity)) return 0;
      if (everything || !armed_) {
        takeFolders();
        rearm();
        scan();
      }
      const bool looked = lookAtDue();
      const uint64_t now = watch_.steadyMilliseconds();
      std::optional<uint64_t> next = schedule_.next();
      if (upgrade.lookAt) next = next ? std::min(*next, *upgrade.lookAt) : *upgrade.lookAt;
      std::optional<uint64_t> timeout;
      if (next) timeout = *next > now ? *next - now : 0;
      // Without notifications for every folder, a full look now and then stands in for them.
      if (!complete_) {
        const uint64_t full = lastFullLook_ + timing_.lastRetryMs;
        const uint64_t untilFull = full > now ? full - now : 0;
        timeout = timeout ? std::min(*timeout, untilFull) : untilFull;
      }
      // A wake that asked for no look (a download's writes, each told) holds the next changes
      // until the next look is due: at most one wake per quiet period while a file arrives.
      const uint64_t hold =
          woken && !looked && next ? std::min(*next > now ? *next - now : 0, timing_.quietMs) : 0;
      result<changeReport> told = watch_.awaitChange(*armed_, timeout, hold);
      everything = false;
      woken = false;
      if (!told.ok()) {
        log_.line(
            formatMessage("the change notifications failed: %v; watching anew", {told.failure()}));
        armed_.reset();
        continue;
      }
      if (told.value().why == wake::ending) return 0;
      if (!complete_ && watch_.steadyMilliseconds() >= lastFullLook_ + timing_.lastRetryMs) {
        everything = true;
      }
      if (told.value().why != wake::changed) continue;
      woken = true;
      const changeWork work = whereChanged(shapes_, told.value().paths);
      everything = everything || told.value().lost || work.everything;
      const uint64_t at = watch_.steadyMilliseconds();
      for (const std::string& dir : work.directories) schedule_.changed(dir, at);
    }
  }

 private:
  // Watches what the folders are now: a folder that appears is watched from then on.
  void rearm() {
    std::vector<watchedFolder> plan = watchPlan(
        folders_, awaited_, [this](const std::string& path) { return watch_.isFolder(path); });
    const bool complete = !plan.empty();
    // The names in this program's own folder: an upgrade puts a new build there.
    const watchedFolder own{directoryPart(program_), false, true};
    if (!program_.empty()) plan.push_back(own);
    if (plan == plan_ && armed_) return;
    for (const watchedFolder& folder : plan) {
      if (folder == own || std::find(plan_.begin(), plan_.end(), folder) != plan_.end()) continue;
      const bool awaited =
          std::find(awaited_.begin(), awaited_.end(), folder.path) != awaited_.end();
      log_.line(folder.wholeTree ? formatMessage("watching %s", {folder.path})
                : awaited ? formatMessage("watching %s for a packaged install", {folder.path})
                          : formatMessage("watching %s until the folder below it appears",
                                          {folder.path}));
    }
    armed_.reset();
    plan_ = std::move(plan);
    complete_ = complete;
    result<std::unique_ptr<folderWatch>> armed = watch_.watch(plan_);
    if (!armed.ok()) {
      log_.line(formatMessage("could not watch the folders: %v", {armed.failure()}));
      plan_.clear();
      complete_ = false;
      armed = watch_.watch({});
    }
    if (armed.ok()) armed_ = std::move(armed.value());
  }

  // Looks at every version directory and acts on what it finds; each gets the time its look
  // asks to be looked at again.
  void scan() {
    std::map<std::string, directoryMemory> still;
    std::map<std::string, std::string> unreadable;
    lastFullLook_ = watch_.steadyMilliseconds();
    schedule_.clear();
    shapes_.clear();
    for (const std::string& folder : folders_) {
      if (!watch_.isFolder(folder)) continue;
      std::vector<installer::unreadable> failures;
      result<std::vector<std::string>> found =
          installer::versionDirectoriesOf(installer_.changes, folder, failures);
      for (const installer::unreadable& one : failures) unreadable[one.path] = one.reason;
      if (!found.ok()) continue;
      shapes_.push_back({folder, found.value() == std::vector<std::string>{folder}});
      for (const std::string& dir : found.value()) {
        directoryMemory memory = memory_[dir];
        visitNow(dir, memory);
        still[dir] = memory;
      }
    }
    for (const auto& [path, reason] : unreadable) {
      if (told_[path] != reason) log_.line(reason);
    }
    unreadable[""] = told_[""];
    told_ = std::move(unreadable);
    memory_ = std::move(still);
  }

  // Looks at each directory whose look is due. One that is gone is forgotten; one that is no
  // version directory (yet) is looked at again once a change in it is told. True when any
  // was looked at.
  bool lookAtDue() {
    const uint64_t now = watch_.steadyMilliseconds();
    const std::vector<std::string> due = schedule_.due(now);
    for (const std::string& dir : due) {
      const std::optional<bool> holds = holdsVersionsNow(dir);
      if (holds && *holds) {
        visitNow(dir, memory_[dir]);
        continue;
      }
      memory_.erase(dir);
      if (holds) {
        schedule_.looked(dir, now, std::nullopt);
      } else {
        schedule_.forget(dir);
      }
    }
    return !due.empty();
  }

  // Whether a directory is a version directory now, as the full look takes one (a link is
  // not followed); nothing when it is gone.
  std::optional<bool> holdsVersionsNow(const std::string& dir) {
    const result<std::optional<fileStatus>> status = installer_.files.entryStatus(dir);
    if (!status.ok() || !status.value()) return std::nullopt;
    const uint32_t attributes = status.value()->attributes;
    if ((attributes & fileFacts::attributeDirectory) == 0 ||
        (attributes & fileFacts::attributeReparsePoint) != 0) {
      return false;
    }
    const result<std::vector<directoryEntry>> listed = installer_.changes.listDirectory(dir);
    if (!listed.ok()) return std::nullopt;
    return installer::holdsVersionFiles(listed.value());
  }

  void visitNow(const std::string& dir, directoryMemory& memory) {
    const uint64_t now = watch_.steadyMilliseconds();
    schedule_.looked(dir, now, visit(dir, memory));
  }

  std::optional<uint64_t> visit(const std::string& dir, directoryMemory& memory) {
    const seenDirectory seen =
        lookAt(installer_.files, installer_.changes, dir, installer_.trampoline);
    const directoryLook& look = seen.look;
    verdict said = judge(memory, look, watch_.steadyMilliseconds(), timing_);
    if (said.what == move::prove) {
      const provenLook taken = proveClaude(installer_.changes, dir);
      proved(memory, taken.of, taken.found);
      said = judge(memory, look, watch_.steadyMilliseconds(), timing_);
    }
    tell(dir, said.tell, memory);
    if (said.what == move::wait) return said.lookAt;
    if (said.what == move::none) return std::nullopt;
    const bool ran_unrouted =
        look.state == installer::versionState::notInstalled && runsNow(joinPath(dir, claudeName));
    const installer::outcome done = installer::repairOne(installer_, dir, seen.found);
    installer::runReport report;
    report.what = installer::command::install;
    report.runs = judgeStart(sys_.files(), sys_.environment(), sys_.policyValues());
    log_.lines(installer::textLine(report, done));
    const installer::versionState after = done.after;
    if (ran_unrouted && after == installer::versionState::routed) {
      log_.line(formatMessage(
          "%s: Claude Desktop had started this claude.exe before it was routed: that session "
          "runs unrouted; its next start is routed",
          {dir}));
    }
    repaired(memory, after, !done.result.ok, watch_.steadyMilliseconds(), timing_);
    return memory.retryAt != 0 ? std::optional<uint64_t>(memory.retryAt) : std::nullopt;
  }

  void tell(const std::string& dir, notice what, const directoryMemory& memory) {
    switch (what) {
      case notice::nothing:
        return;
      case notice::stillWritten:
        log_.line(formatMessage("%s: claude.exe is still being written; routed once it is complete",
                                {dir}));
        return;
      case notice::stalled:
        log_.line(
            formatMessage("%s: claude.exe stopped changing before it was complete; "
                          "looked at again once it changes",
                          {dir}));
        return;
      case notice::notProven:
        if (const std::optional<error>& failed = memory.proof->found.failure) {
          log_.line(formatMessage(
              "%s: claude.exe could not be read to prove it complete: %v; looked at again once "
              "it changes",
              {dir, *failed}));
          return;
        }
        log_.line(formatMessage(
            "%s: claude.exe is not the file its signature states (cut short, not yet filled "
            "or changed); looked at again once it changes",
            {dir}));
        return;
      case notice::proven: {
        const image::proof& found = memory.proof->found;
        log_.line(
            formatMessage("%s: claude.exe is complete: its signature's %s digest is the "
                          "file's; signed by %q",
                          {dir, kindName(found.kind), found.signer}));
        return;
      }
      case notice::quietAlone:
        log_.line(
            formatMessage("%s: claude.exe carries no signature: complete judged by its "
                          "headers and quiet alone",
                          {dir}));
        return;
    }
  }

  std::optional<programLook> ownFile() {
    if (program_.empty()) return std::nullopt;
    result<std::optional<fileStatus>> status = sys_.files().entryStatus(program_);
    if (!status.ok() || !status.value() || !status.value()->identity) return std::nullopt;
    return programLook{*status.value()->identity, status.value()->size,
                       status.value()->lastWriteTime};
  }

  // Starts the program now at this one's path to take this one's place; true when it runs
  // and waits for this one to end. A new program that ends at once is not started again
  // until another file is put there.
  bool handedOver(const fileIdentity& file) {
    std::vector<std::string> arguments{program_, "--watch", "--take-over", "--"};
    arguments.insert(arguments.end(), named_.begin(), named_.end());
    result<std::unique_ptr<startedProgram>> started =
        watch_.startProgram(program_, commandLineOf(arguments));
    const uint64_t now = watch_.steadyMilliseconds();
    if (!started.ok()) {
      log_.line(formatMessage(
          "%s was replaced, but the new program could not be started: %v; tried again later",
          {program_, started.failure()}));
      startedSuccessor(programFile_, file, successorStart::failed, now, timing_.firstRetryMs,
                       timing_.lastRetryMs);
      return false;
    }
    if (const std::optional<uint32_t> status = started.value()->awaitEnd(timing_.handOverMs)) {
      log_.line(formatMessage(
          "%s was replaced, but the new program ended at once (status %d): this one watches on",
          {program_, static_cast<int64_t>(*status)}));
      startedSuccessor(programFile_, file, successorStart::endedAtOnce, now, 0, 0);
      return false;
    }
    log_.line(
        formatMessage("%s was replaced (an upgrade): the new program takes over", {program_}));
    return true;
  }

  bool runsNow(const std::string& program) {
    result<std::vector<std::string>> running = watch_.runningProgramsNamed(claudeName);
    if (!running.ok()) return false;
    for (const std::string& path : running.value()) {
      if (foldEqual(path, program)) return true;
    }
    return false;
  }

  programSystem& sys_;
  installer::installerParts installer_;
  watchSystem& watch_;
  logWriter& log_;
  std::vector<std::string> named_;
  std::string program_;  // this program's own path
  programFileMemory programFile_;
  std::vector<std::string> folders_;  // of version directories
  std::vector<std::string> awaited_;  // where a folder of version directories may appear
  watchTiming timing_;
  std::vector<watchedFolder> plan_;
  std::unique_ptr<folderWatch> armed_;
  bool complete_ = false;  // every folder (or the one above it) has its notification
  std::map<std::string, directoryMemory> memory_;
  std::vector<folderShape> shapes_;  // the folders of version directories, as last looked at
  lookSchedule schedule_{timing_.quietMs};
  uint64_t lastFullLook_ = 0;
  std::map<std::string, std::string> told_;  // the failures the log has said, by folder
};

}  // namespace

int runRepair(programSystem& sys, installFileSystem& changes, std::string_view trampoline,
              watchSystem& watch, const std::vector<std::string>& arguments,
              const watchTiming& timing) {
  const installer::installerParts installer{sys.files(), changes, trampoline,
                                            installer::carriedBuild()};
  logWriter log(sys, watch);
  const commandLine command = parseArguments(arguments);
  if (!command.error.empty()) {
    log.line(command.error);
    return exitUsage;
  }
  // The one thing it tells a console (redirected: a GUI program has none of its own).
  if (command.version) {
    return sys.writeOutput(versionLine(programName)) ? exitIoError : 0;
  }
  if (!command.watch) {
    loggedProgram logged(sys, log);
    return installer::repairDirectories(logged, changes, trampoline, command.directories);
  }

  result<std::unique_ptr<sessionClaim>> claim =
      watch.claimSessionName(watcherName, command.takeOver);
  if (claim.ok() && !claim.value()) return 0;  // this session's watcher is already at work
  if (claim.ok() && command.takeOver) {
    log.line("took over from the watcher before this one, whose program was replaced");
  }
  if (!claim.ok()) {
    log.line(formatMessage("could not tell whether another watcher runs: %v; watching anyway",
                           {claim.failure()}));
  }
  watcher running(sys, installer, watch, log, command.directories, timing);
  if (!running.takeFolders()) {
    log.line(
        "nothing to watch: no DIR given, MURVO_DESKTOP_VERSIONS lists no directory or APPDATA "
        "and LOCALAPPDATA are not set");
    return exitUsage;
  }
  return running.run();
}

}  // namespace trampoline::repair
