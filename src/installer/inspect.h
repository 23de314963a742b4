#pragma once

#include <string>
#include <string_view>

#include "base/version_directory.h"
#include "installer/classify.h"
#include "platform/file_reader.h"
#include "platform/install_file_system.h"

namespace trampoline::installer {

// The facts about the file at the path, its identity and whether it is a link taken through
// a handle to the entry itself. Only a file small enough to be a trampoline is read whole;
// of any other only the start, where its headers are.
entryFacts factsOf(fileReader& files, installFileSystem& names, const std::string& path,
                   std::string_view trampoline);

// What stands at one of the installer's own names.
enum class leftover {
  absent,
  removable,  // what a cut-short run of this installer leaves: removed before the next write
  obstacle,   // anything else: never removed, and no write is made beside it
};

struct leftoverFound {
  leftover kind = leftover::absent;
  std::optional<fileIdentity> identity;  // of a removable one: only that file is removed
};

struct inspection {
  fileKind claude = fileKind::absent;
  fileKind vendor = fileKind::absent;
  versionState state = versionState::foreign;
  versionIdentities identities;
  leftoverFound fresh, aside;  // at the new trampoline's and the set-aside one's names
  std::string problem;         // why a file could not be read, when one could not
  bool leftovers = false;      // a removable leftover is there
  std::string obstacle;        // what stands at one of the installer's own names, if anything
};

inspection inspect(fileReader& files, installFileSystem& names, const std::string& directory,
                   std::string_view trampoline);

}  // namespace trampoline::installer
