#include "installer/plan.h"

#include <optional>

#include "base/enum_table.h"
#include "base/version_directory.h"

namespace trampoline::installer {
namespace {

struct commandRow {
  command value;
  std::string_view key;
};
constexpr commandRow commands[] = {
    {command::status, "status"},
    {command::install, "install"},
    {command::repair, "repair"},
    {command::uninstall, "uninstall"},
};
static_assert(inEnumOrder(commands, &commandRow::value));

// Each state of the files: what install and uninstall do there, and what status calls it
// (where this build's trampoline is in place, what every start does decides: statusOf). A
// broken or foreign directory is refused by both, unless all it holds is this project's own
// (planFor clears it).
struct stateRow {
  versionState value;
  statusState shown;
  action install, uninstall;
};
constexpr stateRow states[] = {
    {versionState::routed, statusState::routed, action::none, action::uninstall},
    {versionState::otherBuild, statusState::otherBuild, action::replace, action::uninstall},
    {versionState::notInstalled, statusState::notInstalled, action::install, action::none},
    {versionState::interrupted, statusState::interrupted, action::completeInstall,
     action::completeUninstall},
    {versionState::broken, statusState::broken, action::refuse, action::refuse},
    {versionState::foreign, statusState::foreign, action::refuse, action::refuse},
    {versionState::removed, statusState::removed, action::none, action::none},
};
static_assert(inEnumOrder(states, &stateRow::value));

// Each state status names: how the text says it, and how JSON carries it.
struct shownRow {
  statusState value;
  std::string_view name, key;
};
constexpr shownRow shownStates[] = {
    {statusState::routed, "routed", "routed"},
    {statusState::incomplete, "routed, incomplete", "routed-incomplete"},
    {statusState::unrouted, "unrouted", "unrouted"},
    {statusState::refused, "refused", "refused"},
    {statusState::otherBuild, "other trampoline build", "other-build"},
    {statusState::notInstalled, "not installed", "not-installed"},
    {statusState::interrupted, "interrupted", "interrupted"},
    {statusState::broken, "broken", "broken"},
    {statusState::foreign, "foreign", "foreign"},
    {statusState::removed, "removed", "removed"},
};
static_assert(inEnumOrder(shownStates, &shownRow::value));

struct actionRow {
  action value;
  std::string_view key, done, dryRun;
  std::optional<versionState> after;  // the state it leaves; nothing: as it was found
};
constexpr actionRow actions[] = {
    {action::none, "none", "nothing to do", "nothing to do", std::nullopt},
    {action::install, "install", "installed", "would install", versionState::routed},
    {action::replace, "replace", "replaced the other trampoline build",
     "would replace the other trampoline build", versionState::routed},
    {action::completeInstall, "complete-install", "finished the cut-short install",
     "would finish the cut-short install", versionState::routed},
    {action::uninstall, "uninstall", "uninstalled", "would uninstall", versionState::notInstalled},
    {action::completeUninstall, "complete-uninstall", "finished the cut-short uninstall",
     "would finish the cut-short uninstall", versionState::notInstalled},
    {action::clear, "remove-trampoline", "removed the trampoline left without Claude Code",
     "would remove the trampoline left without Claude Code", versionState::removed},
    {action::refuse, "refuse", "refused, nothing written", "refused, nothing written",
     std::nullopt},
};
static_assert(inEnumOrder(actions, &actionRow::value));

// What stands in the way at one of the installer's own names, in a few words; nothing where
// the name's own words say it (not the trampoline it would be, not a file to lock).
struct obstacleRow {
  leftoverVerdict value;
  std::string_view words;
};
constexpr obstacleRow obstacles[] = {
    {leftoverVerdict::absent, ""},
    {leftoverVerdict::removable, ""},
    {leftoverVerdict::link, "is a link or reparse point"},
    {leftoverVerdict::notAFile, ""},
    {leftoverVerdict::unknown, "cannot be looked at"},
    {leftoverVerdict::versionFile,
     "is claude.exe or claude.vendor.exe under another name (a hard link)"},
    {leftoverVerdict::hardLink, "has another name as well (a hard link)"},
    {leftoverVerdict::notOurs, ""},
};
static_assert(inEnumOrder(obstacles, &obstacleRow::value));

// What a file is, in a few words, for the sentence on a foreign directory.
struct kindRow {
  fileKind value;
  std::string_view words;
};
constexpr kindRow kinds[] = {
    {fileKind::absent, "is missing"},
    {fileKind::link, "is a link or reparse point"},
    {fileKind::notAFile, "is a directory or a device"},
    {fileKind::unreadable, "cannot be read"},
    {fileKind::thisTrampoline, "is a trampoline"},
    {fileKind::otherTrampoline, "is a trampoline"},
    {fileKind::claudeCode, "is a program without the trampoline's marker"},
    {fileKind::otherFile, "is not a console program (a GUI program, or no program at all)"},
};
static_assert(inEnumOrder(kinds, &kindRow::value));

bool isTrampoline(fileKind kind) {
  return kind == fileKind::thisTrampoline || kind == fileKind::otherTrampoline;
}

// A broken directory whose only files of a version directory are this project's trampolines,
// each under its one name: nothing in it can be routed, and nothing but this project's own
// goes when they are removed.
bool clearable(const inspection& found) {
  const auto ownOrAbsent = [](fileKind kind) {
    return kind == fileKind::absent || isTrampoline(kind);
  };
  return found.state == versionState::broken && !found.versionFileLinked &&
         ownOrAbsent(found.claude) && ownOrAbsent(found.vendor);
}

// Which build the trampoline at claude.exe is, as the sentence about it names it.
std::string buildInPlace(const inspection& found, const buildRule& builds) {
  if (!found.build) return "a trampoline of another build, which does not say which";
  return "a trampoline of build " + image::versionText(*found.build) + " (this installer's is " +
         image::versionText(builds.carried) + ")";
}

// One sentence on what the directory holds and what to do, for anything but routed.
std::string explanation(const inspection& found, const buildRule& builds) {
  const fileKind claude = found.claude, vendor = found.vendor;
  switch (found.state) {
    case versionState::routed:
      return "";
    case versionState::otherBuild:
      return "claude.exe is " + buildInPlace(found, builds) + ": install replaces it";
    case versionState::notInstalled:
      return "claude.exe is Claude Code without the trampoline: install puts it in place";
    case versionState::interrupted:
      return "claude.exe is missing and claude.vendor.exe is Claude Code (an install or uninstall "
             "was cut short): install or uninstall finishes it";
    case versionState::broken:
      // Claude Code as claude.exe: only what stands beside it is to go.
      if (claude == fileKind::claudeCode && isTrampoline(vendor)) {
        return "claude.exe is Claude Code and claude.vendor.exe a copy of the trampoline: remove "
               "claude.vendor.exe, then install";
      }
      if (claude == fileKind::claudeCode && vendor == fileKind::notAFile) {
        return "claude.exe is Claude Code and claude.vendor.exe is a folder: remove that folder, "
               "then install";
      }
      // Two programs without the marker: one may be a trampoline cut short, and which one is
      // Claude Code cannot be told from here, so no removal is advised.
      if (claude == fileKind::claudeCode) {
        return "claude.exe and claude.vendor.exe are both programs without the trampoline's "
               "marker, and which one is Claude Code cannot be told: left as it is; remove "
               "neither until you know";
      }
      if (vendor == fileKind::notAFile) {
        return "claude.vendor.exe is a directory and Claude Code is not here: delete this version "
               "directory to let Claude Desktop download it again";
      }
      return std::string(isTrampoline(vendor)
                             ? "claude.vendor.exe is a copy of the trampoline, so Claude Code is "
                               "not here"
                             : "claude.exe is a trampoline and claude.vendor.exe is missing") +
             (clearable(found) ? ": repair removes the trampoline, and the version directory "
                                 "once it is empty, so that Claude Desktop downloads it again"
                               : " (and has another name as well: a hard link): delete this "
                                 "version directory to let Claude Desktop download it again");
    case versionState::removed:
      return "neither claude.exe nor claude.vendor.exe is here: nothing to route";
    case versionState::foreign:
      break;
  }
  for (const bool is_vendor : {false, true}) {
    const fileKind kind = is_vendor ? vendor : claude;
    if (kind == fileKind::link || kind == fileKind::unreadable || kind == fileKind::otherFile ||
        (!is_vendor && kind == fileKind::notAFile)) {
      return std::string(is_vendor ? vendorName : claudeName) + " " +
             std::string(rowOf(kinds, kind).words) + ": left as it is";
    }
  }
  return "left as it is";
}

}  // namespace

action actionFor(command what, versionState state) {
  if (what == command::status) return action::none;
  const stateRow& row = rowOf(states, state);
  return what == command::uninstall ? row.uninstall : row.install;
}

plan planFor(command what, const inspection& found, const buildRule& builds) {
  plan decided;
  decided.why = explanation(found, builds);
  if (!found.problem.empty() && found.state == versionState::foreign) {
    decided.why += " (" + found.problem + ")";
  }
  decided.what = actionFor(what, found.state);
  if (what != command::status && clearable(found)) decided.what = action::clear;
  // A newer build is never replaced by an older one unasked: a fleet's older installer
  // (a logon task not yet updated) must not undo a newer one's fixes.
  const bool newer =
      found.state == versionState::otherBuild && found.build && *found.build > builds.carried;
  if (newer && !builds.allowDowngrade) {
    decided.why = "claude.exe is a trampoline of build " + image::versionText(*found.build) +
                  ", newer than this installer's " + image::versionText(builds.carried) +
                  ": left as it is; install --allow-downgrade replaces it";
    if (decided.what == action::replace) decided.what = action::refuse;
  }
  // Something at one of the installer's own names turns any write into a refusal.
  if (found.obstacle) {
    const ownFileRule& own = rowOf(ownFiles, found.obstacle->file);
    const std::string_view what = rowOf(obstacles, found.obstacle->what).words;
    if (!decided.why.empty()) decided.why += "; ";
    decided.why += std::string(own.name) + " " + std::string(what.empty() ? own.otherwise : what) +
                   ": left as it is; move it out of the way, then run the installer again";
    if (decided.what != action::none) decided.what = action::refuse;
  }
  const bool writes = decided.what != action::none && decided.what != action::refuse;
  // Leftovers are removed only where a write may be made anyway; a directory that needs
  // nothing else is tidied alone.
  if (what != command::status && decided.what != action::refuse) decided.tidy = found.leftovers;
  decided.lock = writes || !decided.tidy.empty();
  decided.identities = found.identities;
  decided.expected = rowOf(actions, decided.what).after.value_or(found.state);
  return decided;
}

std::string_view commandKey(command what) {
  return rowOf(commands, what).key;
}
std::string_view stateName(statusState state) {
  return rowOf(shownStates, state).name;
}
std::string_view stateKey(statusState state) {
  return rowOf(shownStates, state).key;
}

remedy remedyFor(const inspection& found, startsAre runs, const buildRule& builds) {
  const auto settled = [runs](versionState state) {
    const statusState shown = statusOf(state, runs);
    return shown == statusState::routed || shown == statusState::removed;
  };
  if (settled(found.state)) return remedy::none;
  const plan repair = planFor(command::repair, found, builds);
  const bool writes = repair.what != action::none && repair.what != action::refuse;
  return writes && settled(repair.expected) ? remedy::repair : remedy::administrator;
}

bool holdsOwnFiles(const inspection& found) {
  return isTrampoline(found.claude) || isTrampoline(found.vendor) || !found.leftovers.empty();
}

statusState statusOf(versionState state, startsAre runs) {
  if (state != versionState::routed) return rowOf(states, state).shown;
  switch (runs) {
    case startsAre::routed:
      return statusState::routed;
    case startsAre::incomplete:
      return statusState::incomplete;
    case startsAre::refused:
      return statusState::refused;
    case startsAre::unrouted:
      break;
  }
  return statusState::unrouted;
}

std::string_view actionKey(action what) {
  return rowOf(actions, what).key;
}
std::string_view actionWords(action what, bool dryRun) {
  const actionRow& row = rowOf(actions, what);
  return dryRun ? row.dryRun : row.done;
}

}  // namespace trampoline::installer
