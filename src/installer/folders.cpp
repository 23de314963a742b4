/*
 * Chooses the folders a run looks at and builds their paths. foldersToTake is the way in: it asks
 * the command line, then the environment variable, then a search, and the first of them present
 * settles it, without merging. For the search it lists the packages folder itself and hands the
 * listing to desktopFolders, which only filters names and joins paths. desktopFoldersLookedAt
 * describes the same places as text, so a change to the one's paths belongs in the other too.
 */
#include "installer/folders.h"

#include <algorithm>

#include "base/blank.h"
#include "config/expand_references.h"
#include "config/variables.h"
#include "paths/windows_path.h"
#include "platform/entry_kind.h"
#include "text/fold_equal.h"
#include "text/quote.h"

namespace trampoline::installer {
namespace {

// Below a user's roaming application data: Claude Desktop's folder of Claude Code versions.
constexpr std::string_view desktopRelative = "Claude\\claude-code";
// A packaged install's family name is its name, "_", and its publisher's hash.
constexpr std::string_view packagePrefix = "Claude_";
// Where a packaged program's %APPDATA% is redirected, below its package folder.
constexpr std::string_view packagedRoaming = "LocalCache\\Roaming";

// A variable that is set but empty counts as not set here, so that no path is built on an empty
// base. foldersToTake reads the versions variable without this, because there being set matters by
// itself.
std::optional<std::string> valueOf(envLookup& env, std::string_view name) {
  std::optional<std::string> value = env.get(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// Names compare as the file system compares them: without regard to case.
bool isPackagedDesktop(const directoryEntry& entry) {
  // The name must be longer than the prefix: "Claude_" alone has no publisher's hash and is passed
  // over, while "claude_abc" is taken.
  return (entry.attributes & fileFacts::attributeDirectory) != 0 &&
         (entry.attributes & fileFacts::attributeReparsePoint) == 0 &&
         entry.name.size() > packagePrefix.size() &&
         foldEqual(std::string_view(entry.name).substr(0, packagePrefix.size()), packagePrefix);
}

error unreadableFolder(const std::string& path, const error& why) {
  return error{"cannot read " + shownPath(path) + ": " + why.message};
}

}  // namespace

std::string_view sourceKey(folderSource source) {
  switch (source) {
    case folderSource::argument:
      return "argument";
    case folderSource::variable:
      return "variable";
    case folderSource::search:
      return "search";
  }
  // Reached only by a value outside the enumeration; with no default above, a compiler can warn of
  // a source left out.
  return "";
}

std::vector<std::string> listedFolders(std::string_view value, envLookup& env) {
  std::vector<std::string> found;
  // The bound is <=, so the piece after a last ";" is looked at as well and dropped as empty. For
  // "a; b;" (5 characters) the pieces start at 0, 2 and 5, giving "a", "b" and nothing; then at is
  // 6 and the loop ends.
  for (size_t at = 0; at <= value.size();) {
    size_t end = value.find(';', at);
    if (end == std::string_view::npos) end = value.size();
    std::string_view one = value.substr(at, end - at);
    while (!one.empty() && isBlank(one.front())) one.remove_prefix(1);
    while (!one.empty() && isBlank(one.back())) one.remove_suffix(1);
    // At least two characters, or a lone quote would count as both the opening and the closing
    // one. Blanks were trimmed before this, so those inside the quotes stay part of the path.
    if (one.size() >= 2 && one.front() == '"' && one.back() == '"') {
      one = one.substr(1, one.size() - 2);
    }
    // Expanded after the split, so a ";" that comes out of a variable's value stays within its one
    // path.
    if (!one.empty()) found.push_back(expandEnvironmentReferences(one, env));
    at = end + 1;
  }
  return found;
}

std::optional<std::string> packagesFolder(envLookup& env) {
  const std::optional<std::string> local = valueOf(env, localAppDataVariable);
  if (!local) return std::nullopt;
  return joinPath(*local, "Packages");
}

std::vector<std::string> desktopFolders(envLookup& env,
                                        const std::vector<directoryEntry>& packages) {
  std::vector<std::string> found;
  if (const std::optional<std::string> roaming = valueOf(env, appDataVariable)) {
    found.push_back(joinPath(*roaming, desktopRelative));
  }
  // Without the local folder there is nothing to join the package names to; the roaming folder
  // found above still counts.
  const std::optional<std::string> packaged = packagesFolder(env);
  if (!packaged) return found;
  std::vector<std::string> names;
  for (const directoryEntry& entry : packages) {
    if (isPackagedDesktop(entry)) names.push_back(entry.name);
  }
  // The order of a directory listing is not relied on: sorting gives the same order of folders on
  // each run. It compares bytes, so upper case comes before lower case.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    found.push_back(
        joinPath(joinPath(joinPath(*packaged, name), packagedRoaming), desktopRelative));
  }
  return found;
}

std::vector<std::string> desktopFoldersLookedAt(envLookup& env) {
  std::vector<std::string> where;
  if (const std::optional<std::string> roaming = valueOf(env, appDataVariable)) {
    where.push_back(joinPath(*roaming, desktopRelative));
  }
  if (const std::optional<std::string> packaged = packagesFolder(env)) {
    // The "*" is for a person to read; this path is not one to open.
    const std::string pattern = joinPath(*packaged, std::string(packagePrefix) + "*");
    where.push_back(joinPath(joinPath(pattern, packagedRoaming), desktopRelative));
  }
  return where;
}

std::optional<std::string> repairLogPath(envLookup& env) {
  const std::optional<std::string> local = valueOf(env, localAppDataVariable);
  if (!local) return std::nullopt;
  return joinPath(*local, "Murvo\\Desktop\\repair.log");
}

result<std::vector<takenFolder>> foldersToTake(const std::vector<std::string>& arguments,
                                               envLookup& env, fileReader& files,
                                               installFileSystem& list) {
  std::vector<takenFolder> taken;
  if (!arguments.empty()) {
    for (const std::string& dir : arguments) taken.push_back({dir, folderSource::argument});
    return taken;
  }
  // Set is enough, even to blanks or ";": the result is then an empty list, and the search is not
  // fallen back on.
  if (const std::optional<std::string> listed = env.get(versionsVariable)) {
    for (std::string& dir : listedFolders(*listed, env)) {
      taken.push_back({std::move(dir), folderSource::variable});
    }
    return taken;
  }
  std::vector<directoryEntry> packages;
  if (const std::optional<std::string> packaged = packagesFolder(env)) {
    // Asked before listing, so that a missing packages folder, as on a system without packaged
    // programs, is no error: packages stays empty and the roaming folder is still taken. A plain
    // file by that name is treated the same way.
    result<std::optional<fileStatus>> there = files.entryStatus(*packaged);
    if (!there.ok()) return unreadableFolder(*packaged, there.failure());
    if (there.value() && (there.value()->attributes & fileFacts::attributeDirectory) != 0) {
      result<std::vector<directoryEntry>> listing = list.listDirectory(*packaged);
      if (!listing.ok()) return unreadableFolder(*packaged, listing.failure());
      packages = std::move(listing.value());
    }
  }
  // Paths are added whether or not they exist. With neither variable set the result is an empty
  // list, not an error.
  for (std::string& dir : desktopFolders(env, packages)) {
    taken.push_back({std::move(dir), folderSource::search});
  }
  return taken;
}

}  // namespace trampoline::installer
