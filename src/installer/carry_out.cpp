#include "installer/carry_out.h"

#include <memory>

#include "base/build_info.h"
#include "installer/apply.h"
#include "paths/windows_path.h"
#include "text/quote.h"

namespace trampoline::installer {

buildRule carriedBuild(bool allowDowngrade) {
  return buildRule{image::fileVersion{
                       {TRAMPOLINE_BUILD_MAJOR, TRAMPOLINE_BUILD_MINOR, TRAMPOLINE_BUILD_PATCH, 0}},
                   allowDowngrade};
}

outcome carryOut(const installerParts& parts, command what, bool dryRun, const std::string& dir,
                 const inspection& found) {
  outcome out;
  out.path = dir;
  const auto decide = [&](const inspection& seen) {
    plan planned = planFor(what, seen, parts.builds);
    out.before = seen.state;
    out.build = seen.build;
    out.detail = planned.why;
    out.done = planned.what;
    out.after = dryRun ? planned.expected : seen.state;
    out.found = remedyFor(seen, parts.runs, parts.builds);
    // Of a dry run, what a write would put right is taken for done.
    out.left = dryRun && out.found == remedy::repair && planned.lock ? remedy::none : out.found;
    out.ownFilesLeft = holdsOwnFiles(seen) && (!dryRun || planned.what == action::refuse);
    return planned;
  };
  plan planned = decide(found);
  if (dryRun || !planned.lock) return out;
  // A lock that outlived its holder is in the way of the new one: it goes first.
  for (const leftoverFound& leftover : planned.tidy) {
    if (leftover.file == ownFile::lock) {
      parts.changes.remove(joinPath(dir, lockName), leftover.identity);
    }
  }
  result<lockOutcome> taken = parts.changes.lockDirectory(joinPath(dir, lockName), lockContent);
  if (!taken.ok() || !taken.value().lock) {
    out.done = action::refuse;
    out.result.ok = false;
    out.result.failure =
        !taken.ok() ? "could not take the lock " + shownPath(joinPath(dir, lockName)) + ": " +
                          taken.failure().message
        : taken.value().busy ? "another installer is working in this directory; try again"
                             : std::string(lockName) +
                                   " is there and no installer holds it (a run the system "
                                   "could not tidy after, or something put there): left as it "
                                   "is; remove it, then run the installer again";
    return out;
  }
  std::unique_ptr<directoryLock> lock = std::move(taken.value().lock);
  planned = decide(inspect(parts.files, parts.changes, dir, parts.trampoline));
  if (planned.what == action::refuse) return out;
  // The directory as it is under the lock, for its removal once it is empty.
  std::optional<identifiedEntry> directory;
  if (planned.what == action::clear) {
    result<std::optional<identifiedEntry>> seen = parts.changes.identify(dir);
    if (seen.ok()) directory = seen.value();
  }
  out.result = apply(parts.changes, parts.files, dir, planned, parts.trampoline);
  lock.reset();
  // Emptied of this project's files, a directory that holds nothing else goes, as the
  // trampoline asks a user to do, so that Claude Desktop downloads the version again; one
  // that holds anything else, or that someone writes in meanwhile, stays.
  if (out.result.ok && directory && !directory->link &&
      parts.changes.remove(dir, directory->identity).ok()) {
    const result<std::optional<identifiedEntry>> still = parts.changes.identify(dir);
    if (still.ok() && !still.value()) {
      out.result.note = "the version directory held nothing else and is removed";
    }
  }
  // What is there now, looked at again: after a failure it is where the writes stopped.
  const inspection after = inspect(parts.files, parts.changes, dir, parts.trampoline);
  out.after = after.state;
  out.left = remedyFor(after, parts.runs, parts.builds);
  out.ownFilesLeft = holdsOwnFiles(after);
  return out;
}

outcome repairOne(const installerParts& parts, const std::string& dir, const inspection& found) {
  return carryOut(parts, command::install, false, dir, found);
}

}  // namespace trampoline::installer
