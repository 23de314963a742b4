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
    return planned;
  };
  plan planned = decide(found);
  if (dryRun || !planned.lock) return out;
  result<lockOutcome> taken = parts.changes.lockDirectory(joinPath(dir, lockName));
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
  const std::unique_ptr<directoryLock> lock = std::move(taken.value().lock);
  planned = decide(inspect(parts.files, parts.changes, dir, parts.trampoline));
  if (planned.what == action::refuse) return out;
  out.result = apply(parts.changes, parts.files, dir, planned, parts.trampoline);
  // What is there now, looked at again: after a failure it is where the writes stopped.
  out.after = inspect(parts.files, parts.changes, dir, parts.trampoline).state;
  return out;
}

outcome repairOne(const installerParts& parts, const std::string& dir, const inspection& found) {
  return carryOut(parts, command::install, false, dir, found);
}

}  // namespace trampoline::installer
