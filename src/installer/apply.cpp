#include "installer/apply.h"

#include <algorithm>

#include "base/identification.h"
#include "installer/inspect.h"
#include "paths/windows_path.h"
#include "text/fold_equal.h"

namespace trampoline::installer {
namespace {

struct paths {
  std::string claude, vendor, fresh, aside;
};

// `held` is the file the failed step needed to move: the one another program holds when the
// system says the file is in use.
applied failed(std::string what, const std::string& held, const writeOutcome& outcome) {
  applied result;
  result.ok = false;
  result.failure = std::move(what);
  if (outcome.fault == writeFault::inUse) {
    // Claude Desktop's session is what holds a claude.exe; anything else is held by some
    // other program.
    const std::string_view tail =
        std::string_view(held).substr(held.size() - std::min(held.size(), claudeName.size() + 1));
    const bool claude = foldEqual(tail, "\\" + std::string(claudeName));
    result.failure +=
        claude ? " (a program holds " + held + ": close Claude Desktop's session, or try again)"
               : " (another program holds " + held +
                     " open, a scanner or an editor: close it, or try again)";
  }
  result.failure += ": " + outcome.failure.message;
  return result;
}

// The second step of a pair failed: the first is undone, so that the directory is as it was.
// Only when the undoing fails too is it left where it stopped, which status names.
applied undone(applied failure, installFileSystem& changes, const std::string& from,
               const std::string& to) {
  const writeOutcome back = changes.rename(from, to, false);
  if (back.ok()) {
    failure.failure += "; put back: claude.exe and claude.vendor.exe are as they were";
  } else {
    failure.failure += "; and " + from + " could not be renamed back to " + to + ": " +
                       back.failure.message + " (status says where it stopped)";
  }
  return failure;
}

// Writes the trampoline under its temporary name and reads it back: only a complete, flushed
// copy that carries the marker is ever renamed into place.
applied writeChecked(installFileSystem& changes, fileReader& files, const paths& at,
                     std::string_view trampoline) {
  const writeOutcome written = changes.writeFlushed(at.fresh, trampoline);
  if (!written.ok()) return failed("could not write " + at.fresh, at.fresh, written);
  result<std::unique_ptr<openFile>> opened = files.openForReading(at.fresh);
  std::string back;
  if (opened.ok() && opened.value()) {
    result<std::string> bytes = opened.value()->read(trampoline.size() + 1);
    if (bytes.ok()) back = std::move(bytes.value());
  }
  if (back != trampoline || !carriesIdentificationMarker(back)) {
    opened = error{};  // closed before it is removed
    changes.remove(at.fresh);
    applied result;
    result.ok = false;
    result.failure = "the trampoline written to " + at.fresh + " did not read back whole";
    return result;
  }
  return {};
}

// Puts `from` in the place of a trampoline at claude.exe. A replacing rename is one step; a
// running trampoline cannot be replaced, only renamed, so it is set aside first and removed
// once nothing runs it.
applied replaceTrampoline(installFileSystem& changes, const paths& at, const std::string& from) {
  const writeOutcome replaced = changes.rename(from, at.claude, true);
  if (replaced.ok()) return {};
  if (replaced.fault != writeFault::inUse) {
    return failed("could not rename " + from + " to " + at.claude, from, replaced);
  }
  // Refused: either the running claude.exe, or `from` held open. Setting claude.exe aside
  // tells them apart; a file already at the aside name is never replaced.
  const writeOutcome aside = changes.rename(at.claude, at.aside, false);
  if (aside.fault == writeFault::exists) {
    applied result = failed("could not rename " + at.claude + " to " + at.aside, at.claude, aside);
    result.failure +=
        " (the trampoline an earlier run set aside still runs: close Claude "
        "Desktop's session, or try again)";
    return result;
  }
  if (!aside.ok()) {
    return failed("could not rename " + at.claude + " to " + at.aside, at.claude, aside);
  }
  const writeOutcome moved = changes.rename(from, at.claude, false);
  if (!moved.ok()) {
    return undone(failed("could not rename " + from + " to " + at.claude, from, moved), changes,
                  at.aside, at.claude);
  }
  applied result;
  if (!changes.remove(at.aside).ok()) {
    result.note = "the previous claude.exe is still running; it was set aside as " + at.aside +
                  " and the next install removes it";
  }
  return result;
}

}  // namespace

action actionFor(command what, versionState state) {
  if (what == command::status) return action::none;
  if (state == versionState::broken || state == versionState::foreign) return action::refuse;
  if (what == command::install) {
    switch (state) {
      case versionState::notInstalled:
        return action::install;
      case versionState::otherBuild:
        return action::replace;
      case versionState::interrupted:
        return action::completeInstall;
      default:
        return action::none;
    }
  }
  switch (state) {
    case versionState::routed:
    case versionState::otherBuild:
      return action::uninstall;
    case versionState::interrupted:
      return action::completeUninstall;
    default:
      return action::none;
  }
}

versionState stateAfter(action done, versionState before) {
  switch (done) {
    case action::install:
    case action::replace:
    case action::completeInstall:
      return versionState::routed;
    case action::uninstall:
    case action::completeUninstall:
      return versionState::notInstalled;
    case action::none:
    case action::refuse:
      break;
  }
  return before;
}

std::string_view actionKey(action what) {
  switch (what) {
    case action::none:
      return "none";
    case action::install:
      return "install";
    case action::replace:
      return "replace";
    case action::completeInstall:
      return "complete-install";
    case action::uninstall:
      return "uninstall";
    case action::completeUninstall:
      return "complete-uninstall";
    case action::refuse:
      return "refuse";
  }
  return "";
}

std::string_view actionWords(action what, bool dry_run) {
  switch (what) {
    case action::none:
      return "nothing to do";
    case action::install:
      return dry_run ? "would install" : "installed";
    case action::replace:
      return dry_run ? "would replace the other trampoline build"
                     : "replaced the other trampoline build";
    case action::completeInstall:
      return dry_run ? "would finish the cut-short install" : "finished the cut-short install";
    case action::uninstall:
      return dry_run ? "would uninstall" : "uninstalled";
    case action::completeUninstall:
      return dry_run ? "would finish the cut-short uninstall" : "finished the cut-short uninstall";
    case action::refuse:
      return "refused, nothing written";
  }
  return "";
}

applied apply(installFileSystem& changes, fileReader& files, const std::string& directory,
              action what, std::string_view trampoline) {
  const paths at{joinPath(directory, claudeName), joinPath(directory, vendorName),
                 joinPath(directory, newName), joinPath(directory, asideName)};
  if (what == action::refuse) return {};
  // Leftovers of a run that was cut short, and only those: the lock held by the caller says
  // that no other installer is writing them now. Anything else at those names stays.
  for (const auto& [path, name] :
       {std::pair{&at.fresh, newName}, std::pair{&at.aside, asideName}}) {
    if (leftoverAt(files, *path, name, trampoline) == leftover::removable) changes.remove(*path);
  }

  switch (what) {
    case action::install: {
      if (applied written = writeChecked(changes, files, at, trampoline); !written.ok)
        return written;
      // Claude Code is renamed, never copied: it is under one of the two names at every
      // instant. A claude.vendor.exe that appeared meanwhile is never replaced.
      const writeOutcome moved = changes.rename(at.claude, at.vendor, false);
      if (!moved.ok()) {
        changes.remove(at.fresh);
        return failed("could not rename " + at.claude + " to " + at.vendor, at.claude, moved);
      }
      const writeOutcome placed = changes.rename(at.fresh, at.claude, false);
      if (!placed.ok()) {
        applied back =
            undone(failed("could not rename " + at.fresh + " to " + at.claude, at.fresh, placed),
                   changes, at.vendor, at.claude);
        changes.remove(at.fresh);
        return back;
      }
      return {};
    }
    case action::completeInstall: {
      if (applied written = writeChecked(changes, files, at, trampoline); !written.ok)
        return written;
      const writeOutcome placed = changes.rename(at.fresh, at.claude, false);
      if (!placed.ok()) {
        return failed("could not rename " + at.fresh + " to " + at.claude, at.fresh, placed);
      }
      return {};
    }
    case action::replace: {
      if (applied written = writeChecked(changes, files, at, trampoline); !written.ok)
        return written;
      applied replaced = replaceTrampoline(changes, at, at.fresh);
      if (!replaced.ok) changes.remove(at.fresh);
      return replaced;
    }
    case action::uninstall:
      return replaceTrampoline(changes, at, at.vendor);
    case action::completeUninstall: {
      const writeOutcome moved = changes.rename(at.vendor, at.claude, false);
      if (!moved.ok()) {
        return failed("could not rename " + at.vendor + " to " + at.claude, at.vendor, moved);
      }
      return {};
    }
    case action::none:
    case action::refuse:
      break;
  }
  return {};
}

}  // namespace trampoline::installer
