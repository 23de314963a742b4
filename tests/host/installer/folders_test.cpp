/*
 * Checks which folders the installer works on and where each choice came from: the arguments win,
 * then MURVO_DESKTOP_VERSIONS, then a search under APPDATA and LOCALAPPDATA. Each run hands
 * foldersToTake an environment held in a map and a disk held in memory, then compares the paths,
 * in order, and their source. The last test covers desktopFoldersLookedAt, which works from the
 * environment alone.
 */
#include "installer/folders.h"

#include <gtest/gtest.h>

#include "fake_files.h"

namespace {

using namespace trampoline;
using installer::folderSource;
using installertest::fakeFiles;

// Answers lookups from a fixed map. A variable set to an empty string comes back as an empty
// string, not as nullopt, so the rule that empty counts as unset is left to the code under test.
class mapEnv final : public envLookup {
 public:
  explicit mapEnv(std::map<std::string, std::string> values) : values_(std::move(values)) {}
  std::optional<std::string> get(std::string_view name) override {
    auto found = values_.find(std::string(name));
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::map<std::string, std::string> values_;
};

const std::string roaming = "C:\\Users\\u\\AppData\\Roaming";
const std::string local = "C:\\Users\\u\\AppData\\Local";
const std::string packages = local + "\\Packages";
const std::string direct = roaming + "\\Claude\\claude-code";
// The family name goes in unchecked, so the last test can pass the pattern Claude_* through the
// same path.
std::string packaged(const std::string& family) {
  return packages + "\\" + family + "\\LocalCache\\Roaming\\Claude\\claude-code";
}

// A user's profile: the packages folder holds what a machine's holds beside a packaged Claude
// Desktop, and things that only look like one.
fakeFiles profile() {
  fakeFiles files;
  // The fake needs no parent entries, but this one must exist as a directory for its listing to
  // succeed. Nothing is created below the packages' own folders, so the expected paths follow from
  // the folder names alone.
  files.directory(packages);
  files.directory(packages + "\\Microsoft.WindowsTerminal_8wekyb3d8bbwe");
  files.directory(packages + "\\Claude_pzs8sxrjxfjjc");
  files.directory(packages + "\\claude_second");  // names compare without regard to case
  files.directory(packages + "\\Claude_");        // a name without its publisher's part
  files.file(packages + "\\Claude_notes.txt", "");
  files.directory(packages + "\\Claude_linked");
  // The bit is added to the directory attribute, not put in its place, so being a link is what
  // rules this folder out.
  files.entries[packages + "\\Claude_linked"].attributes |= fileFacts::attributeReparsePoint;
  return files;
}

TEST(FoldersToTake, ArgumentsThenTheVariableThenClaudeDesktopsOwnFolders) {
  const std::map<std::string, std::string> profileEnv{{"APPDATA", roaming},
                                                      {"LOCALAPPDATA", local}};
  // The variable's value shows the parsing: it is split at semicolons, the blanks and quotes
  // around a piece go, the empty piece is dropped and %APPDATA% is expanded, which leaves two
  // folders. The same %APPDATA% given as an argument stays as it is.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> env;
    std::vector<std::string> taken;
    folderSource source;
  } cases[] = {
      {"the search: the download page's folder, then each packaged install by name",
       {},
       profileEnv,
       {direct, packaged("Claude_pzs8sxrjxfjjc"), packaged("claude_second")},
       folderSource::search},
      {"no LOCALAPPDATA: the download page's folder alone",
       {},
       {{"APPDATA", roaming}},
       {direct},
       folderSource::search},
      {"no APPDATA: the packaged installs alone",
       {},
       {{"LOCALAPPDATA", local}},
       {packaged("Claude_pzs8sxrjxfjjc"), packaged("claude_second")},
       folderSource::search},
      {"an empty variable is an unset one",
       {},
       {{"APPDATA", ""}, {"LOCALAPPDATA", ""}},
       {},
       folderSource::search},
      {"the variable replaces the search, its references expanded",
       {},
       {{"APPDATA", roaming},
        {"LOCALAPPDATA", local},
        {"MURVO_DESKTOP_VERSIONS", " \"%APPDATA%\\Claude\\claude-code\" ;;D:\\cc"}},
       {direct, "D:\\cc"},
       folderSource::variable},
      {"a variable that lists nothing still replaces the search",
       {},
       {{"APPDATA", roaming}, {"MURVO_DESKTOP_VERSIONS", " ; "}},
       {},
       folderSource::variable},
      {"DIRs replace both, taken as written",
       {"%APPDATA%", "D:\\cc"},
       {{"APPDATA", roaming}, {"MURVO_DESKTOP_VERSIONS", "E:\\cc"}},
       {"%APPDATA%", "D:\\cc"},
       folderSource::argument},
  };
  for (const auto& c : cases) {
    fakeFiles files = profile();
    mapEnv env(c.env);
    // One fake serves as both the file reader and the installer's file system, so both views
    // agree.
    result<std::vector<installer::takenFolder>> taken =
        installer::foldersToTake(c.arguments, env, files, files);
    ASSERT_TRUE(taken.ok()) << c.name << ": " << taken.failure().message;
    std::vector<std::string> paths;
    for (const installer::takenFolder& folder : taken.value()) {
      paths.push_back(folder.path);
      EXPECT_EQ(folder.source, c.source) << c.name << ": " << folder.path;
    }
    EXPECT_EQ(paths, c.taken) << c.name;
  }
}

// A missing packages folder only means that no packaged install exists, while one that cannot be
// read fails the whole call, even though the folder under APPDATA is known.
TEST(FoldersToTake, APackagesFolderThatIsMissingOrUnreadable) {
  mapEnv env({{"APPDATA", roaming}, {"LOCALAPPDATA", local}});
  fakeFiles none;
  result<std::vector<installer::takenFolder>> taken = installer::foldersToTake({}, env, none, none);
  ASSERT_TRUE(taken.ok());
  ASSERT_EQ(taken.value().size(), 1u);
  EXPECT_EQ(taken.value()[0].path, direct);

  fakeFiles refused = profile();
  refused.entries[packages].unreadable = true;
  taken = installer::foldersToTake({}, env, refused, refused);
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.failure().message, "cannot read " + packages + ": Access is denied.");
}

TEST(DesktopFoldersLookedAt, NamesTheFolderAndThePatternOfThePackagedOnes) {
  mapEnv env({{"APPDATA", roaming}, {"LOCALAPPDATA", local}});
  EXPECT_EQ(installer::desktopFoldersLookedAt(env),
            (std::vector<std::string>{direct, packaged("Claude_*")}));
  // With neither variable set there is no place to name, so the list is empty.
  mapEnv neither({});
  EXPECT_EQ(installer::desktopFoldersLookedAt(neither), std::vector<std::string>());
}

}  // namespace
