#pragma once

#include <string>
#include <string_view>

#include "base/version_directory.h"
#include "installer/classify.h"
#include "platform/file_reader.h"

namespace trampoline::installer {

// The facts about the file at the path. Only a file small enough to be a trampoline is read
// whole; of any other only the start, where its headers are.
entryFacts factsOf(fileReader& files, const std::string& path, std::string_view trampoline);

// What stands at one of the installer's own names.
enum class leftover {
  absent,
  removable,  // what a cut-short run of this installer leaves: removed before the next write
  obstacle,   // anything else: never removed, and no write is made beside it
};

// A new trampoline cut short while it was written need not carry the marker, but it is
// within the size of one, which Claude Code never is; a set-aside claude.exe was a whole
// trampoline and carries the marker. The lock file is the system's to remove: only something
// that is no file is in the way.
leftover leftoverAt(fileReader& files, const std::string& path, std::string_view name,
                    std::string_view trampoline);

struct inspection {
  fileKind claude = fileKind::absent;
  fileKind vendor = fileKind::absent;
  versionState state = versionState::foreign;
  std::string problem;     // why a file could not be read, when one could not
  bool leftovers = false;  // a removable leftover is there
  std::string obstacle;    // what stands at one of the installer's own names, when something does
};

inspection inspect(fileReader& files, const std::string& directory, std::string_view trampoline);

}  // namespace trampoline::installer
