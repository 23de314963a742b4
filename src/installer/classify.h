#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/pe.h"
#include "platform/entry_kind.h"
#include "platform/file_reader.h"

namespace trampoline::installer {

// What the header of a file says it is. Claude Code is a console program; a desktop
// application's own claude.exe is a GUI program, and is never taken for it.
enum class programKind { notAProgram, console, otherSubsystem };

// The narrow facts about one of the two files of a version directory.
struct entryFacts {
  bool present = false;
  entryKind kind = entryKind::regularFile;
  bool readable = false;  // its start could be read, and it is as long as its headers say
  programKind program = programKind::notAProgram;
  bool marker = false;     // small enough to be a trampoline, and carries the marker
  bool thisBuild = false;  // byte for byte the trampoline this installer carries
  // Its bytes are the start of the trampoline this installer carries, or all of it: what a
  // write of it leaves when it is cut short, and nothing that is not in the installer.
  bool startOfThisBuild = false;
  std::optional<fileIdentity> identity;
  std::optional<image::fileVersion>
      build;                // of a trampoline: its version resource's, when it has one
  bool otherNames = false;  // it has another name as well: a hard link
  bool ownLock = false;     // it holds exactly what an installer writes into its lock
  std::string problem;      // why it could not be read
  uint64_t size = 0;
  uint64_t lastWriteTime = 0;
  bool writerKeepsOut = false;  // a writer holds it open and lets no reader in
  std::optional<image::peHeaders> headers;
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

// The identities of a version directory's claude.exe and claude.vendor.exe as found;
// nothing where none is there (one that is there without a known identity cannot be read,
// and makes the directory foreign).
struct versionIdentities {
  std::optional<fileIdentity> claude, vendor;
};

// When what stands at one of the installer's own names is what a cut-short run of this
// installer leaves there.
enum class leftoverRule : uint8_t {
  // A new trampoline: it carries the marker, or a write of it was cut short before the
  // marker, and its bytes are the start of the trampoline this installer carries.
  startOfThisBuild,
  // A set-aside claude.exe was a whole trampoline: it carries the marker.
  carriesMarker,
  // The lock file is the system's to remove while its holder lives (held: no obstacle, the
  // lock says the directory is busy). One that no installer holds outlived a run the system
  // could not tidy after (a power cut); it is this project's only when it holds what an
  // installer writes into its lock.
  ownLock,
};

// What stands at one of those names, judged as a leftover of an earlier run. Only a plain
// file under its own name, no link, whose identity is known and is neither claude.exe's nor
// claude.vendor.exe's (a hard link to either is that same file), that has no other name
// (what this installer leaves has one), and that its rule takes for its own may be removed.
enum class leftoverVerdict : uint8_t {
  absent,       // nothing there, or nothing in the way (a lock another installer holds)
  removable,    // what a cut-short run of this installer leaves: removed before the next write
  link,         // a link or reparse point, also one the system shows as a plain file
  notAFile,     // a directory or a device
  unknown,      // what cannot be looked at: its identity is not known
  versionFile,  // claude.exe or claude.vendor.exe under another name
  hardLink,     // a file that has another name as well
  notOurs,      // no trampoline of this installer's
};

leftoverVerdict judgeLeftover(const entryFacts& there, leftoverRule rule,
                              const versionIdentities& directory);

enum class versionState {
  routed,        // claude.exe is this build's trampoline, claude.vendor.exe Claude Code
  otherBuild,    // claude.exe is another build's trampoline
  notInstalled,  // claude.exe is Claude Code, no claude.vendor.exe
  interrupted,   // no claude.exe, claude.vendor.exe is Claude Code: a write was cut short
  broken,        // a trampoline without Claude Code, or no usable file at all
  foreign,       // anything else: never touched
  removed,       // neither claude.exe nor claude.vendor.exe: nothing to route (any more)
};

// The state of a version directory from what its claude.exe and claude.vendor.exe are.
versionState stateOf(fileKind claude, fileKind vendor);

}  // namespace trampoline::installer
