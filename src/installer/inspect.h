#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/enum_table.h"
#include "base/version_directory.h"
#include "installer/classify.h"
#include "platform/file_reader.h"
#include "platform/install_file_system.h"

namespace trampoline::installer {

// The facts about the file at the path, its identity and whether it is a link taken through
// one handle to the entry itself. Only a file small enough to be a trampoline is read whole;
// of any other only the start, where its headers are. It is opened sharing everything.
entryFacts factsOf(fileReader& files, installFileSystem& names, const std::string& path,
                   std::string_view trampoline);

// The installer's own files beside the version directory's two.
enum class ownFile : uint8_t { fresh, aside, lock };

// Each of the installer's own files: its name, its rule, and what anything else found there
// is, in a few words.
struct ownFileRule {
  ownFile file;
  std::string_view name;
  leftoverRule rule;
  std::string_view otherwise;
};
inline constexpr ownFileRule ownFiles[] = {
    {ownFile::fresh, newName, leftoverRule::startOfThisBuild,
     "is not a trampoline this installer was writing"},
    {ownFile::aside, asideName, leftoverRule::carriesMarker,
     "is not a trampoline this installer set aside"},
    {ownFile::lock, lockName, leftoverRule::ownLock,
     "is not a lock an installer of this project left"},
};
static_assert(inEnumOrder(ownFiles, &ownFileRule::file));

// A leftover found removable, and the file it is: only that file is removed.
struct leftoverFound {
  ownFile file;
  fileIdentity identity;
};

// What stands in the way at one of the installer's own names.
struct obstacleFound {
  ownFile file;
  leftoverVerdict what;
};

struct inspection {
  fileKind claude = fileKind::absent;
  fileKind vendor = fileKind::absent;
  versionState state = versionState::foreign;
  versionIdentities identities;
  bool versionFileLinked = false;           // claude.exe or claude.vendor.exe has another name
  std::optional<image::fileVersion> build;  // of the trampoline at claude.exe, when it says
  std::string problem;                      // why a file could not be read, when one could not
  std::vector<leftoverFound> leftovers;     // the removable leftovers there
  std::optional<obstacleFound> obstacle;    // the first of the installer's names something is at
  entryFacts claudeFile;                    // what claude.exe was found to be, for a watcher
};

inspection inspect(fileReader& files, installFileSystem& names, const std::string& directory,
                   std::string_view trampoline);

}  // namespace trampoline::installer
