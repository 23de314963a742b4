#include "installer/apply.h"

#include <optional>

#include "base/identification.h"
#include "installer/inspect.h"
#include "paths/windows_path.h"
#include "text/quote.h"

namespace trampoline::installer {
namespace {

// The part each file of the directory plays in a step.
enum class role { claude, vendor, fresh, aside };

struct paths {
  std::string claude, vendor, fresh, aside;
  const std::string& of(role file) const {
    switch (file) {
      case role::claude:
        return claude;
      case role::vendor:
        return vendor;
      case role::fresh:
        return fresh;
      case role::aside:
        break;
    }
    return aside;
  }
};

// A step that failed: it could not rename `from` to `to` (or write `from`, when `to` is
// nothing; or remove it, when `removing`). When the system says the file is in use, `from`
// is the one another program holds.
applied failed(const paths& at, role from, std::optional<role> to, const writeOutcome& outcome,
               bool removing = false) {
  applied result;
  result.ok = false;
  result.failure =
      to ? "could not rename " + shownPath(at.of(from)) + " to " + shownPath(at.of(*to))
         : std::string(removing ? "could not remove " : "could not write ") +
               shownPath(at.of(from));
  if (outcome.fault == writeFault::inUse) {
    // Claude Desktop's session is what holds a claude.exe; anything else is held by some
    // other program.
    const std::string path = shownPath(at.of(from));
    result.failure +=
        from == role::claude
            ? " (a program holds " + path + ": close Claude Desktop's session, or try again)"
            : " (another program holds " + path +
                  " open, a scanner or an editor: close it, or try again)";
  }
  result.failure += ": " + outcome.failure.message;
  return result;
}

// The files a step moves, by identity: claude.exe and claude.vendor.exe as they were found
// (renaming keeps a file's identity), and the new trampoline once it is written.
struct identities {
  fileIdentity claude, vendor, made;
  versionIdentities found;  // as found: nothing where no file was there
};

// The second step of a pair failed: the first is undone, so that the directory is as it was.
// Only when the undoing fails too is it left where it stopped, which status names.
applied undone(applied failure, installFileSystem& changes, const paths& at, role from, role to,
               const fileIdentity& moved) {
  const writeOutcome back = changes.rename(at.of(from), at.of(to), moved, std::nullopt);
  if (back.ok()) {
    failure.failure += "; put back: claude.exe and claude.vendor.exe are as they were";
  } else {
    failure.failure += "; and " + shownPath(at.of(from)) + " could not be renamed back to " +
                       shownPath(at.of(to)) + ": " + back.failure.message +
                       " (status says where it stopped)";
  }
  return failure;
}

// Writes the trampoline under its temporary name and reads it back: only a complete, flushed
// copy that carries the marker is ever renamed into place. `made` is the new file's identity.
applied writeChecked(installFileSystem& changes, fileReader& files, const paths& at,
                     std::string_view trampoline, fileIdentity& made) {
  const writtenFile written = changes.writeFlushed(at.fresh, trampoline);
  if (!written.outcome.ok()) {
    return failed(at, role::fresh, std::nullopt, written.outcome);
  }
  made = written.identity;
  result<std::unique_ptr<openFile>> opened = files.openForReading(at.fresh);
  std::string back;
  if (opened.ok() && opened.value()) {
    result<std::string> bytes = opened.value()->read(trampoline.size() + 1);
    if (bytes.ok()) back = std::move(bytes.value());
  }
  if (back != trampoline || !carriesIdentificationMarker(back)) {
    opened = error{};  // closed before it is removed
    changes.remove(at.fresh, made);
    applied result;
    result.ok = false;
    result.failure =
        "the trampoline written to " + shownPath(at.fresh) + " did not read back whole";
    return result;
  }
  return {};
}

// Puts the file `moving` from `from` in the place of the trampoline `replaced` at claude.exe.
// A replacing rename is one step; a running trampoline cannot be replaced, only renamed, so
// it is set aside first and removed once nothing runs it.
applied replaceTrampoline(installFileSystem& changes, const paths& at, role from,
                          const fileIdentity& moving, const fileIdentity& trampoline) {
  const writeOutcome replaced = changes.rename(at.of(from), at.claude, moving, trampoline);
  if (replaced.ok()) return {};
  if (replaced.fault != writeFault::inUse) {
    return failed(at, from, role::claude, replaced);
  }
  // Refused: either the running claude.exe, or `from` held open. Setting claude.exe aside
  // tells them apart; a file already at the aside name is never replaced.
  const writeOutcome aside = changes.rename(at.claude, at.aside, trampoline, std::nullopt);
  if (!aside.ok()) {
    applied result = failed(at, role::claude, role::aside, aside);
    if (aside.fault == writeFault::exists) {
      result.failure +=
          " (the trampoline an earlier run set aside still runs: close Claude "
          "Desktop's session, or try again)";
    }
    return result;
  }
  const writeOutcome moved = changes.rename(at.of(from), at.claude, moving, std::nullopt);
  if (!moved.ok()) {
    return undone(failed(at, from, role::claude, moved), changes, at, role::aside, role::claude,
                  trampoline);
  }
  applied result;
  // What this run set aside, and only that file, is removed.
  if (!changes.remove(at.aside, trampoline).ok()) {
    result.note = "the previous claude.exe is still running; it was set aside as " +
                  shownPath(at.aside) +
                  ", which the next run removes once Claude Desktop's session has closed";
  }
  return result;
}

// The action's own writes, once any new trampoline is written and checked.
applied carryOut(installFileSystem& changes, const paths& at, action what,
                 const identities& files) {
  switch (what) {
    case action::install: {
      // Claude Code is renamed, never copied: it is under one of the two names at every
      // instant. A claude.vendor.exe that appeared meanwhile is never replaced.
      const writeOutcome moved = changes.rename(at.claude, at.vendor, files.claude, std::nullopt);
      if (!moved.ok()) return failed(at, role::claude, role::vendor, moved);
      const writeOutcome placed = changes.rename(at.fresh, at.claude, files.made, std::nullopt);
      if (!placed.ok()) {
        return undone(failed(at, role::fresh, role::claude, placed), changes, at, role::vendor,
                      role::claude, files.claude);
      }
      return {};
    }
    case action::completeInstall: {
      const writeOutcome placed = changes.rename(at.fresh, at.claude, files.made, std::nullopt);
      if (!placed.ok()) return failed(at, role::fresh, role::claude, placed);
      return {};
    }
    case action::replace:
      return replaceTrampoline(changes, at, role::fresh, files.made, files.claude);
    case action::uninstall:
      return replaceTrampoline(changes, at, role::vendor, files.vendor, files.claude);
    case action::completeUninstall: {
      const writeOutcome moved = changes.rename(at.vendor, at.claude, files.vendor, std::nullopt);
      if (!moved.ok()) return failed(at, role::vendor, role::claude, moved);
      return {};
    }
    case action::clear:
      // No Claude Code is here, so any order of the removals leaves a state that the next
      // run clears; each name is removed only as the trampoline found at it.
      for (const auto& [file, identity] : {std::pair{role::claude, files.found.claude},
                                           std::pair{role::vendor, files.found.vendor}}) {
        if (!identity) continue;
        const writeOutcome removed = changes.remove(at.of(file), *identity);
        if (!removed.ok()) return failed(at, file, std::nullopt, removed, true);
      }
      return {};
    case action::none:
    case action::refuse:
      break;
  }
  return {};
}

bool writesTrampoline(action what) {
  return what == action::install || what == action::replace || what == action::completeInstall;
}

}  // namespace

applied apply(installFileSystem& changes, fileReader& files, const std::string& directory,
              const plan& planned, std::string_view trampoline) {
  const paths at{joinPath(directory, claudeName), joinPath(directory, vendorName),
                 joinPath(directory, newName), joinPath(directory, asideName)};
  if (planned.what == action::refuse) return {};
  for (const leftoverFound& leftover : planned.tidy) {
    changes.remove(joinPath(directory, rowOf(ownFiles, leftover.file).name), leftover.identity);
  }
  // Each action needs the files its state says are there, whose identities were found with
  // them.
  identities moved{planned.identities.claude.value_or(fileIdentity{}),
                   planned.identities.vendor.value_or(fileIdentity{}),
                   {},
                   planned.identities};
  if (!writesTrampoline(planned.what)) return carryOut(changes, at, planned.what, moved);
  if (applied written = writeChecked(changes, files, at, trampoline, moved.made); !written.ok)
    return written;
  applied done = carryOut(changes, at, planned.what, moved);
  // A new trampoline that did not reach claude.exe goes; one held open stays, a leftover
  // that the next run removes.
  if (!done.ok) changes.remove(at.fresh, moved.made);
  return done;
}

}  // namespace trampoline::installer
