/*
 * Looks at one version directory and reports what it holds. factsOf collects the bare facts on one
 * path, and inspect passes them to kindOf, stateOf and judgeLeftover for the verdicts. The two
 * version files come first, because their identities are needed to judge what stands at the
 * installer's own names. A file that cannot be read is no error to the caller: the reason travels
 * in the facts as problem.
 */
#include "installer/inspect.h"

#include "base/identification.h"
#include "paths/windows_path.h"

namespace trampoline::installer {
// Each early return leaves the facts known so far; readable is set only at the very end, once all
// checks have passed.
entryFacts factsOf(fileReader& files, installFileSystem& names, const std::string& path,
                   std::string_view trampoline) {
  entryFacts facts;
  result<std::optional<identifiedEntry>> identified = names.identify(path);
  if (!identified.ok()) {
    // Something that cannot be looked at counts as present, or it would be taken for a free name.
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
  // Identity and status are two separate looks, so the entry can vanish between them; it stays
  // present, with a problem, rather than turning absent halfway.
  if (!status.value()) {
    facts.problem = "it went away while it was looked at";
    return facts;
  }
  const fileStatus& entry = *status.value();
  facts.kind = classifyEntry(entry.attributes, entry.reparseTag, entry.fileType);
  if (facts.kind != entryKind::regularFile) return facts;

  facts.size = entry.size;
  facts.lastWriteTime = entry.lastWriteTime;
  // A look never keeps a writer out: it shares everything, and what it reads is judged
  // with that in mind (a file still arriving is cut short by its own headers).
  result<std::unique_ptr<lookedFile>> opened = names.openToLook(path);
  if (!opened.ok()) {
    facts.problem = opened.failure().message;
    return facts;
  }
  // Success without a file means a writer holds it, kept apart from a failure by its own flag.
  if (!opened.value()) {
    facts.writerKeepsOut = true;
    facts.problem = "another program is writing it";
    return facts;
  }
  const bool small = mayBeTrampoline(entry.size);
  // One byte more than the size shows growth since the status was read: a file of 100 bytes that
  // grew yields 101, which cannot equal a trampoline of 100.
  result<std::string> bytes = opened.value()->readAt(0, small ? entry.size + 1 : image::headBytes);
  if (!bytes.ok()) {
    facts.problem = bytes.failure().message;
    return facts;
  }
  const std::string_view read = bytes.value();
  facts.headers = image::headersOf(read.substr(0, image::headBytes));
  if (facts.headers) {
    facts.program = facts.headers->subsystem == image::consoleSubsystem
                        ? programKind::console
                        : programKind::otherSubsystem;
  }
  // A file too large to be a trampoline was read only at its start, so it is never searched for
  // the marker.
  facts.marker = small && carriesIdentificationMarker(read);
  facts.thisBuild = facts.marker && read == trampoline;
  // True for a copy cut short at any length: the first 3000 bytes of a 5000-byte trampoline, the
  // whole of it, and also an empty file. A longer file fails, since substr stops at the
  // trampoline's end.
  facts.startOfThisBuild = small && trampoline.substr(0, read.size()) == read;
  facts.ownLock = read == lockContent;
  if (facts.marker) facts.build = image::versionOf(read);
  // A program shorter than its own headers say is still being written, or was cut short:
  // never taken for Claude Code.
  if (!facts.marker && facts.headers && entry.size < facts.headers->imageEnd) {
    facts.problem = "it is shorter than its own headers say: still being written, or cut short";
    return facts;
  }
  facts.readable = true;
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
  found.build = claude.build;
  found.identities = {claude.identity, vendor.identity};
  found.versionFileLinked = claude.otherNames || vendor.otherNames;
  // One reason is reported; that of claude.exe goes first when both files have one.
  found.problem = claude.problem.empty() ? vendor.problem : claude.problem;
  found.claudeFile = claude;
  for (const ownFileRule& own : ownFiles) {
    const entryFacts there = factsOf(files, names, joinPath(directory, own.name), trampoline);
    // The identities go along so that a second name of a version file can be told from a leftover.
    const leftoverVerdict verdict = judgeLeftover(there, own.rule, found.identities);
    if (verdict == leftoverVerdict::removable) {
      // The identity is read unchecked, which relies on removable being the verdict only where one
      // is known.
      found.leftovers.push_back({own.file, *there.identity});
    } else if (verdict != leftoverVerdict::absent && !found.obstacle) {
      // The first obstacle in the order of ownFiles is kept, but the loop goes on, so later
      // leftovers are still collected.
      found.obstacle = obstacleFound{own.file, verdict};
    }
  }
  return found;
}

}  // namespace trampoline::installer
