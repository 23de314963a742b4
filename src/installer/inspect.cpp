#include "installer/inspect.h"

#include <tuple>

#include "base/identification.h"
#include "paths/windows_path.h"

namespace trampoline::installer {
namespace {

// Enough for the DOS header, its stub and the PE headers of any usual program.
constexpr size_t headBytes = 4096;

// The lock file is the system's to remove, and another installer's is a plain file too: only
// a link, or something that is no file, is in the way. Nothing when nothing is.
std::string_view lockObstacle(fileReader& files, installFileSystem& names,
                              const std::string& path) {
  result<std::optional<identifiedEntry>> there = names.identify(path);
  if (there.ok() && !there.value()) return "";
  if (!there.ok()) return "cannot be looked at";
  if (there.value()->link) return "is a link or reparse point";
  result<std::optional<fileStatus>> status = files.entryStatus(path);
  if (status.ok() && !status.value()) return "";
  if (!status.ok()) return "cannot be looked at";
  const fileStatus& entry = *status.value();
  return classifyEntry(entry.attributes, entry.reparseTag, entry.fileType) == entryKind::regularFile
             ? ""
             : "is not a file the installer can lock";
}

std::string_view leftoverWords(leftoverVerdict verdict, leftoverName name) {
  switch (verdict) {
    case leftoverVerdict::link:
      return "is a link or reparse point";
    case leftoverVerdict::notAFile:
      return "is a directory or a device";
    case leftoverVerdict::unknown:
      return "cannot be looked at";
    case leftoverVerdict::versionFile:
      return "is claude.exe or claude.vendor.exe under another name (a hard link)";
    case leftoverVerdict::hardLink:
      return "has another name as well (a hard link)";
    case leftoverVerdict::notOurs:
    case leftoverVerdict::removable:
      break;
  }
  return name == leftoverName::setAside ? "is not a trampoline this installer set aside"
                                        : "is not a trampoline this installer was writing";
}

}  // namespace

entryFacts factsOf(fileReader& files, installFileSystem& names, const std::string& path,
                   std::string_view trampoline) {
  entryFacts facts;
  result<std::optional<identifiedEntry>> identified = names.identify(path);
  if (!identified.ok()) {
    facts.present = true;
    facts.problem = identified.failure().message;
    return facts;
  }
  if (!identified.value()) return facts;
  facts.present = true;
  facts.identity = identified.value()->identity;
  facts.otherNames = identified.value()->otherNames;
  // A link that the system shows as a plain file is a link all the same.
  if (identified.value()->link) {
    facts.kind = entryKind::linkOrReparsePoint;
    return facts;
  }
  result<std::optional<fileStatus>> status = files.entryStatus(path);
  if (!status.ok()) {
    facts.problem = status.failure().message;
    return facts;
  }
  if (!status.value()) {
    facts.problem = "it went away while it was looked at";
    return facts;
  }
  const fileStatus& entry = *status.value();
  facts.kind = classifyEntry(entry.attributes, entry.reparseTag, entry.fileType);
  if (facts.kind != entryKind::regularFile) return facts;

  result<std::unique_ptr<openFile>> opened = files.openForReading(path);
  if (!opened.ok()) {
    facts.problem = opened.failure().message;
    return facts;
  }
  if (!opened.value()) {
    facts.problem = "another program is writing it";
    return facts;
  }
  const bool small = mayBeTrampoline(entry.size);
  result<std::string> bytes = opened.value()->read(small ? entry.size + 1 : headBytes);
  if (!bytes.ok()) {
    facts.problem = bytes.failure().message;
    return facts;
  }
  const std::string_view read = bytes.value();
  facts.readable = true;
  facts.program = programKindOf(read);
  facts.marker = small && carriesIdentificationMarker(read);
  facts.thisBuild = facts.marker && read == trampoline;
  facts.startOfThisBuild = small && trampoline.substr(0, read.size()) == read;
  return facts;
}

inspection inspect(fileReader& files, installFileSystem& names, const std::string& directory,
                   std::string_view trampoline) {
  const entryFacts claude = factsOf(files, names, joinPath(directory, claudeName), trampoline);
  const entryFacts vendor = factsOf(files, names, joinPath(directory, vendorName), trampoline);
  inspection found;
  found.claude = kindOf(claude);
  found.vendor = kindOf(vendor);
  found.state = stateOf(found.claude, found.vendor);
  found.identities = {claude.identity, vendor.identity};
  found.problem = claude.problem.empty() ? vendor.problem : claude.problem;
  const auto said = [&](std::string_view name, std::string_view what) {
    if (found.obstacle.empty()) {
      found.obstacle = std::string(name) + " " + std::string(what) +
                       ": left as it is; move it out of the way, then run the installer again";
    }
  };
  for (const auto& [name, which, at] :
       {std::tuple{newName, leftoverName::newTrampoline, &found.fresh},
        std::tuple{asideName, leftoverName::setAside, &found.aside}}) {
    const entryFacts there = factsOf(files, names, joinPath(directory, name), trampoline);
    if (!there.present) continue;
    const leftoverVerdict verdict = judgeLeftover(there, which, found.identities);
    if (verdict == leftoverVerdict::removable) {
      *at = {leftover::removable, there.identity};
      found.leftovers = true;
      continue;
    }
    at->kind = leftover::obstacle;
    said(name, leftoverWords(verdict, which));
  }
  const std::string_view lock = lockObstacle(files, names, joinPath(directory, lockName));
  if (!lock.empty()) said(lockName, lock);
  return found;
}

}  // namespace trampoline::installer
