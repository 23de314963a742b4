/*
 * Turns facts already gathered about directory entries into verdicts, touching no file itself.
 * kindOf names what one entry is, stateOf combines two such kinds into the state of a version
 * directory, and judgeLeftover separately decides whether an entry may be removed.
 */
#include "installer/classify.h"

namespace trampoline::installer {
fileKind kindOf(const entryFacts& facts) {
  if (!facts.present) return fileKind::absent;
  if (facts.kind == entryKind::linkOrReparsePoint) return fileKind::link;
  if (facts.kind == entryKind::notRegularFile) return fileKind::notAFile;
  if (!facts.readable) return fileKind::unreadable;
  // The marker is asked before the program kind, so a console program that carries it is never
  // taken for Claude Code.
  if (facts.marker) return facts.thisBuild ? fileKind::thisTrampoline : fileKind::otherTrampoline;
  if (facts.program == programKind::console) return fileKind::claudeCode;
  return fileKind::otherFile;
}

leftoverVerdict judgeLeftover(const entryFacts& there, leftoverRule rule,
                              const versionIdentities& directory) {
  if (!there.present) return leftoverVerdict::absent;
  if (there.kind == entryKind::linkOrReparsePoint) return leftoverVerdict::link;
  if (there.kind != entryKind::regularFile) return leftoverVerdict::notAFile;
  if (!there.identity) return leftoverVerdict::unknown;
  if (rule == leftoverRule::ownLock && there.writerKeepsOut) return leftoverVerdict::absent;
  // The identity is known by now, so it cannot match the empty one of an absent file; two empty
  // optionals would compare equal.
  if (there.identity == directory.claude || there.identity == directory.vendor) {
    return leftoverVerdict::versionFile;
  }
  if (there.otherNames) return leftoverVerdict::hardLink;
  const bool ours =
      rule == leftoverRule::ownLock
          ? there.ownLock
          : there.marker || (rule == leftoverRule::startOfThisBuild && there.startOfThisBuild);
  return ours ? leftoverVerdict::removable : leftoverVerdict::notOurs;
}

versionState stateOf(fileKind claude, fileKind vendor) {
  // A link, or a file that cannot be read or is no console program, in either place: what it
  // is or leads to is not this installer's to judge.
  for (const fileKind kind : {claude, vendor}) {
    if (kind == fileKind::link || kind == fileKind::unreadable || kind == fileKind::otherFile) {
      return versionState::foreign;
    }
  }
  const bool real_beside = vendor == fileKind::claudeCode;
  switch (claude) {
    case fileKind::thisTrampoline:
      return real_beside ? versionState::routed : versionState::broken;
    case fileKind::otherTrampoline:
      return real_beside ? versionState::otherBuild : versionState::broken;
    case fileKind::claudeCode:
      // Whatever else passed the loop as vendor, even a second Claude Code, makes the directory
      // broken.
      return vendor == fileKind::absent ? versionState::notInstalled : versionState::broken;
    case fileKind::absent:
      return real_beside                  ? versionState::interrupted
             : vendor == fileKind::absent ? versionState::removed
                                          : versionState::broken;
    // Only notAFile gets here as claude. As vendor it passes the loop too, and then counts as
    // Claude Code missing.
    default:
      return versionState::foreign;
  }
}

}  // namespace trampoline::installer
