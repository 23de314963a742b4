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

namespace trampoline::installer {

// The facts about the file at the path. Only a file small enough to be a trampoline is read
// whole; of any other only the start, where its headers are.
entryFacts factsOf(fileReader& files, const std::string& path, std::string_view trampoline);

// The installer's own files beside the version directory's two.
enum class ownFile : uint8_t { fresh, aside, lock };

// When what stands at one of them is what a cut-short run of this installer leaves there.
enum class leftoverRule : uint8_t {
  // A new trampoline cut short while it was written need not carry the marker, but it is
  // within the size of one, which Claude Code never is.
  withinTrampolineSize,
  // A set-aside claude.exe was a whole trampoline: it carries the marker.
  carriesMarker,
  // The lock file is the system's to remove, never a leftover: only something that is no
  // file is in the way.
  never,
};

// Each of the installer's own files: its name, its rule, and what anything else found there
// is, in a few words.
struct ownFileRule {
  ownFile file;
  std::string_view name;
  leftoverRule rule;
  std::string_view otherwise;
};
inline constexpr ownFileRule ownFiles[] = {
    {ownFile::fresh, newName, leftoverRule::withinTrampolineSize,
     "is not a trampoline this installer was writing"},
    {ownFile::aside, asideName, leftoverRule::carriesMarker,
     "is not a trampoline this installer set aside"},
    {ownFile::lock, lockName, leftoverRule::never, "is not a file the installer can lock"},
};
static_assert(inEnumOrder(ownFiles, &ownFileRule::file));

// What stands at one of the installer's own names.
enum class leftover {
  absent,     // nothing, or nothing in the way (the lock file)
  removable,  // what a cut-short run of this installer leaves: removed before the next write
  obstacle,   // anything else: never removed, and no write is made beside it
};

leftover leftoverAt(fileReader& files, const std::string& path, leftoverRule rule,
                    std::string_view trampoline);

struct inspection {
  fileKind claude = fileKind::absent;
  fileKind vendor = fileKind::absent;
  versionState state = versionState::foreign;
  std::string problem;              // why a file could not be read, when one could not
  std::vector<ownFile> leftovers;   // the removable leftovers there
  std::optional<ownFile> obstacle;  // the first of the installer's names something stands at
};

inspection inspect(fileReader& files, const std::string& directory, std::string_view trampoline);

}  // namespace trampoline::installer
