#include "installer/classify.h"

namespace trampoline::installer {
namespace {

uint32_t little32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

constexpr uint16_t subsystemConsole = 3;  // IMAGE_SUBSYSTEM_WINDOWS_CUI
constexpr size_t peHeaderOffsetAt = 0x3C;
// The signature, the file header (20 bytes), then the optional header, whose subsystem
// field sits at the same offset in PE32 and PE32+.
constexpr size_t subsystemAfterSignature = 4 + 20 + 68;

}  // namespace

programKind programKindOf(std::string_view head) {
  if (head.size() < peHeaderOffsetAt + 4 || head.substr(0, 2) != "MZ") {
    return programKind::notAProgram;
  }
  const uint32_t pe = little32(head, peHeaderOffsetAt);
  if (pe > head.size() || head.size() - pe < subsystemAfterSignature + 2 ||
      head.substr(pe, 4) != std::string_view("PE\0\0", 4)) {
    return programKind::notAProgram;
  }
  const size_t at = pe + subsystemAfterSignature;
  const uint16_t subsystem = static_cast<uint16_t>(static_cast<uint8_t>(head[at]) |
                                                   static_cast<uint8_t>(head[at + 1]) << 8);
  return subsystem == subsystemConsole ? programKind::console : programKind::otherSubsystem;
}

fileKind kindOf(const entryFacts& facts) {
  if (!facts.present) return fileKind::absent;
  if (facts.kind == entryKind::linkOrReparsePoint) return fileKind::link;
  if (facts.kind == entryKind::notRegularFile) return fileKind::notAFile;
  if (!facts.readable) return fileKind::unreadable;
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
  if (rule == leftoverRule::ownLock && there.held) return leftoverVerdict::absent;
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
  if (claude == fileKind::notAFile) return versionState::foreign;
  const bool real_beside = vendor == fileKind::claudeCode;
  switch (claude) {
    case fileKind::thisTrampoline:
      return real_beside ? versionState::routed : versionState::broken;
    case fileKind::otherTrampoline:
      return real_beside ? versionState::otherBuild : versionState::broken;
    case fileKind::claudeCode:
      return vendor == fileKind::absent ? versionState::notInstalled : versionState::broken;
    case fileKind::absent:
      return real_beside                  ? versionState::interrupted
             : vendor == fileKind::absent ? versionState::removed
                                          : versionState::broken;
    default:
      return versionState::foreign;
  }
}

}  // namespace trampoline::installer
