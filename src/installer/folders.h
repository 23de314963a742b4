#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env_lookup.h"
#include "platform/file_reader.h"
#include "platform/install_file_system.h"

namespace trampoline::installer {

// How a folder came to be looked at: named on the command line, listed in
// MURVO_DESKTOP_VERSIONS, or found where Claude Desktop keeps its version directories.
enum class folderSource { argument, variable, search };

// "argument", "variable", "search", as the JSON report carries it.
std::string_view sourceKey(folderSource source);

struct takenFolder {
  std::string path;
  folderSource source = folderSource::argument;
};

// The entries of MURVO_DESKTOP_VERSIONS, separated by ";": blanks around each, and the double
// quotes a Windows user writes around a path, taken off; empty ones left out; then each
// entry's %NAME% references expanded as Windows expands a REG_EXPAND_SZ value, which is how a
// group policy writes a plain string.
std::vector<std::string> listedFolders(std::string_view value, envLookup& env);

// Where packaged (MSIX) installs keep their data: %LOCALAPPDATA%\Packages. Nothing when
// LOCALAPPDATA is not set.
std::optional<std::string> packagesFolder(envLookup& env);

// The folders in which Claude Desktop keeps this user's version directories, in this order:
// %APPDATA%\Claude\claude-code (the installer of the download page), then for each packaged
// install, by name, <packages>\Claude_*\LocalCache\Roaming\Claude\claude-code (the system
// redirects a packaged program's %APPDATA% there). `packages` is the listing of
// packagesFolder, empty when there is none; a link among its entries is not followed. Which
// of them exist is for the caller to find out.
std::vector<std::string> desktopFolders(envLookup& env,
                                        const std::vector<directoryEntry>& packages);

// Where desktopFolders looks, for the message that nothing was there: the folder below
// %APPDATA%, and the pattern of those below the packages folder.
std::vector<std::string> desktopFoldersLookedAt(envLookup& env);

// The repair program's file, and the name its watcher holds in the user's session, one
// watcher per session.
inline constexpr std::string_view repairProgramFile = "murvo-desktop-repair.exe";
inline constexpr std::string_view watcherName = "MurvoDesktopRepair";

// Where the repair program keeps this user's log: %LOCALAPPDATA%\Murvo\Desktop\repair.log.
// Nothing when LOCALAPPDATA is not set.
std::optional<std::string> repairLogPath(envLookup& env);

// The folders a run takes: the DIRs of its command line; else, when MURVO_DESKTOP_VERSIONS
// is set, its entries (none at all is for the caller to refuse); else Claude Desktop's own
// folders, which the packages folder's listing (read only then) completes. A packages folder
// that is there but cannot be listed is the error.
result<std::vector<takenFolder>> foldersToTake(const std::vector<std::string>& arguments,
                                               envLookup& env, fileReader& files,
                                               installFileSystem& list);

}  // namespace trampoline::installer
