#include "installer/classify.h"

#include "base/version_directory.h"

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

std::string_view fileName(bool vendor) {
  return vendor ? vendorName : claudeName;
}

// What a file that makes the directory foreign is, in a few words.
std::string whatItIs(fileKind kind) {
  switch (kind) {
    case fileKind::link:
      return "is a link or reparse point";
    case fileKind::notAFile:
      return "is a directory or a device";
    case fileKind::unreadable:
      return "cannot be read";
    case fileKind::otherFile:
      return "is not a console program (a GUI program, or no program at all)";
    case fileKind::claudeCode:
      return "is a program without the trampoline's marker";
    case fileKind::thisTrampoline:
    case fileKind::otherTrampoline:
      return "is a trampoline";
    case fileKind::absent:
      return "is missing";
  }
  return "";
}

bool isTrampoline(fileKind kind) {
  return kind == fileKind::thisTrampoline || kind == fileKind::otherTrampoline;
}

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
      return real_beside ? versionState::interrupted : versionState::broken;
    default:
      return versionState::foreign;
  }
}

std::string_view stateName(versionState state) {
  switch (state) {
    case versionState::routed:
      return "routed";
    case versionState::otherBuild:
      return "other trampoline build";
    case versionState::notInstalled:
      return "not installed";
    case versionState::interrupted:
      return "interrupted";
    case versionState::broken:
      return "broken";
    case versionState::foreign:
      return "foreign";
  }
  return "";
}

std::string_view stateKey(versionState state) {
  switch (state) {
    case versionState::routed:
      return "routed";
    case versionState::otherBuild:
      return "other-build";
    case versionState::notInstalled:
      return "not-installed";
    case versionState::interrupted:
      return "interrupted";
    case versionState::broken:
      return "broken";
    case versionState::foreign:
      return "foreign";
  }
  return "";
}

std::string explanation(versionState state, fileKind claude, fileKind vendor) {
  switch (state) {
    case versionState::routed:
      return "";
    case versionState::otherBuild:
      return "claude.exe is a trampoline of another build: install replaces it";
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
      if (isTrampoline(vendor)) {
        return "claude.vendor.exe is a copy of the trampoline, so Claude Code is not here: delete "
               "this version directory to let Claude Desktop download it again";
      }
      if (vendor == fileKind::notAFile) {
        return "claude.vendor.exe is a directory and Claude Code is not here: delete this version "
               "directory to let Claude Desktop download it again";
      }
      if (isTrampoline(claude)) {
        return "claude.exe is a trampoline and claude.vendor.exe is missing: delete this version "
               "directory to let Claude Desktop download it again";
      }
      return "neither claude.exe nor claude.vendor.exe is here: delete this version directory to "
             "let Claude Desktop download it again";
    case versionState::foreign:
      break;
  }
  for (const bool is_vendor : {false, true}) {
    const fileKind kind = is_vendor ? vendor : claude;
    if (kind == fileKind::link || kind == fileKind::unreadable || kind == fileKind::otherFile ||
        (!is_vendor && kind == fileKind::notAFile)) {
      return std::string(fileName(is_vendor)) + " " + whatItIs(kind) + ": left as it is";
    }
  }
  return "left as it is";
}

}  // namespace trampoline::installer
