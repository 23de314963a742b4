#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/entry_kind.h"

namespace trampoline::installer {

// What the header of a file says it is. Claude Code is a console program; a desktop
// application's own claude.exe is a GUI program, and is never taken for it.
enum class programKind { notAProgram, console, otherSubsystem };

// Reads the DOS and PE headers at the start of a file; a header that lies beyond the bytes
// given, or is cut short, is not a program.
programKind programKindOf(std::string_view head);

// The narrow facts about one of the two files of a version directory.
struct entryFacts {
  bool present = false;
  entryKind kind = entryKind::regularFile;
  bool readable = false;  // its start could be read
  programKind program = programKind::notAProgram;
  bool marker = false;     // small enough to be a trampoline, and carries the marker
  bool thisBuild = false;  // byte for byte the trampoline this installer carries
  std::string problem;     // why it could not be read
};

enum class fileKind {
  absent,
  link,        // a symbolic link, junction or other reparse point: never followed
  notAFile,    // a directory, a device or a pipe
  unreadable,  // in use by a writer, or access refused
  thisTrampoline,
  otherTrampoline,
  claudeCode,  // a console program without the marker
  otherFile,   // a GUI program, or no program at all; the last kind, as the tests go through them
};

fileKind kindOf(const entryFacts& facts);

enum class versionState {
  routed,        // claude.exe is this build's trampoline, claude.vendor.exe Claude Code
  otherBuild,    // claude.exe is another build's trampoline
  notInstalled,  // claude.exe is Claude Code, no claude.vendor.exe
  interrupted,   // no claude.exe, claude.vendor.exe is Claude Code: a write was cut short
  broken,        // a trampoline without Claude Code, or no usable file at all
  foreign,       // anything else: never touched
};

// The state of a version directory from what its claude.exe and claude.vendor.exe are.
versionState stateOf(fileKind claude, fileKind vendor);

}  // namespace trampoline::installer
