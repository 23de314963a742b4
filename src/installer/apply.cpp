#include "installer/apply.h"

#include "base/identification.h"
#include "installer/inspect.h"
#include "paths/windows_path.h"

namespace trampoline::installer {
namespace {

struct paths {
  std::string claude, vendor, fresh, aside;
};

applied failed(std::string what, const writeOutcome& outcome) {
  applied result;
  result.ok = false;
  result.failure = std::move(what);
  if (outcome.fault == writeFault::inUse) {
    result.failure += " (a program holds the file; close Claude Desktop's session, or try again)";
  }
  result.failure += ": " + outcome.failure.message;
  return result;
}

// Writes the trampoline under its temporary name and reads it back: only a complete, flushed
// copy that carries the marker is ever renamed into place.
applied writeChecked(installFileSystem& changes, configFileSystem& files, const paths& at,
                     std::string_view trampoline) {
  const writeOutcome written = changes.writeFlushed(at.fresh, trampoline);
  if (!written.ok()) return failed("could not write " + at.fresh, written);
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
  if (replaced.fault != writeFault::inUse) return failed("could not rename " + from, replaced);
  const writeOutcome aside = changes.rename(at.claude, at.aside, true);
  if (!aside.ok()) return failed("could not rename " + at.claude, aside);
  const writeOutcome moved = changes.rename(from, at.claude, false);
  if (!moved.ok()) return failed("could not rename " + from, moved);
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

applied apply(installFileSystem& changes, configFileSystem& files, const std::string& directory,
              action what, std::string_view trampoline) {
  const paths at{joinPath(directory, claudeName), joinPath(directory, vendorName),
                 joinPath(directory, newName), joinPath(directory, asideName)};
  if (what == action::refuse) return {};
  // Leftovers of a run that was cut short are only ever copies of a trampoline: the lock
  // held by the caller says that no other installer is writing them now.
  changes.remove(at.fresh);
  changes.remove(at.aside);

  switch (what) {
    case action::install: {
      if (applied written = writeChecked(changes, files, at, trampoline); !written.ok)
        return written;
      // Claude Code is renamed, never copied: it is under one of the two names at every
      // instant. A claude.vendor.exe that appeared meanwhile is never replaced.
      const writeOutcome moved = changes.rename(at.claude, at.vendor, false);
      if (!moved.ok()) {
        changes.remove(at.fresh);
        return failed("could not rename " + at.claude + " to " + at.vendor, moved);
      }
      const writeOutcome placed = changes.rename(at.fresh, at.claude, false);
      if (!placed.ok()) return failed("could not rename " + at.fresh, placed);
      return {};
    }
    case action::completeInstall: {
      if (applied written = writeChecked(changes, files, at, trampoline); !written.ok)
        return written;
      const writeOutcome placed = changes.rename(at.fresh, at.claude, false);
      if (!placed.ok()) return failed("could not rename " + at.fresh, placed);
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
      if (!moved.ok()) return failed("could not rename " + at.vendor, moved);
      return {};
    }
    case action::none:
    case action::refuse:
      break;
  }
  return {};
}

}  // namespace trampoline::installer
