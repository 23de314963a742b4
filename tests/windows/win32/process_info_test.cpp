/*
 * Checks how windowsPlatform finds its own program path, resolves links and tells files from
 * directories, on a small real tree. SetUp makes a folder "real" with a file in it, and the tests
 * add links to either, some of them leading nowhere. Resolution answers a failure with nullopt,
 * while the status call gives an error that names the system call.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/temporary_directory.h"
#include "support/unix.h"
#include "win32/utf16.h"
#include "win32/windows_platform.h"

namespace trampoline::win32 {
namespace {

using testsupport::temporaryDirectory;

class ProcessInfoTest : public ::testing::Test {
 protected:
  // A version-directory-like tree: a real folder with a file, and links into it.
  void SetUp() override {
    real_ = directory_ / L"real";
    ASSERT_TRUE(CreateDirectoryW(real_.c_str(), nullptr));
    ASSERT_TRUE(testsupport::writeFile(real_ + L"\\claude.exe", "program"));
  }
  std::string utf8(const std::wstring& path) { return toUtf8(path); }
  // Turns a failed resolution into an empty string, so that a test can compare and print the
  // result as plain text.
  std::string resolvedOrEmpty(const std::wstring& path) {
    return sys.resolveLinks(utf8(path)).value_or("");
  }

  windowsPlatform sys;
  temporaryDirectory directory_{L"process-info"};
  std::wstring real_;
};

TEST_F(ProcessInfoTest, OwnPathIsThisProgramsFullPath) {
  result<std::string> own = sys.ownPath();
  ASSERT_TRUE(own.ok()) << own.failure().message;
  const std::string& path = own.value();
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;
  // The name with its backslash has 18 characters. The folder before it depends on where the tests
  // were built, so it is left open.
  EXPECT_EQ(path.substr(path.size() - 18), "\\windows_tests.exe") << path;
}

TEST_F(ProcessInfoTest, ResolvingAPlainPathGivesItInPlainForm) {
  const std::string resolved = resolvedOrEmpty(real_ + L"\\claude.exe");
  // Windows puts this prefix before the final path it reports for a handle, and the result must
  // come without it.
  EXPECT_EQ(resolved.rfind("\\\\?\\", 0), std::string::npos) << resolved;
  // Resolution may spell the folders differently (Wine gives the folder the drive maps
  // to); what matters is that it names the same file.
  EXPECT_EQ(resolved.substr(resolved.size() - 16), "\\real\\claude.exe") << resolved;
  EXPECT_TRUE(sys.statusFollowingLinks(resolved).ok()) << resolved;
}

TEST_F(ProcessInfoTest, ResolvingASymbolicLinkGivesItsTarget) {
  const std::wstring linked = directory_ / L"linked";
  ASSERT_TRUE(CreateDirectoryW(linked.c_str(), nullptr));
  // The link has the same file name as its target, so only the folder in the result shows whether
  // it was followed.
  ASSERT_TRUE(testsupport::makeUnixSymlink(real_ + L"\\claude.exe", linked + L"\\claude.exe"));
  ASSERT_TRUE(testsupport::makeUnixSymlink(real_, directory_ / L"folder-link"));

  const std::string through_file = resolvedOrEmpty(linked + L"\\claude.exe");
  EXPECT_EQ(through_file.substr(through_file.size() - 16), "\\real\\claude.exe") << through_file;
  // Here the link is a folder in the middle of the path and the last part is a real file, so
  // resolving the last part alone would not be enough.
  const std::string through_folder = resolvedOrEmpty(directory_ / L"folder-link\\claude.exe");
  EXPECT_EQ(through_folder.substr(through_folder.size() - 16), "\\real\\claude.exe")
      << through_folder;
}

TEST_F(ProcessInfoTest, WhatCannotBeOpenedResolvesToNothing) {
  // The link itself exists but its target does not, so finding the entry is not enough for
  // success.
  ASSERT_TRUE(testsupport::makeUnixSymlink(directory_ / L"nowhere", directory_ / L"dangling"));
  EXPECT_EQ(sys.resolveLinks(utf8(directory_ / L"missing.exe")), std::nullopt);
  EXPECT_EQ(sys.resolveLinks(utf8(directory_ / L"dangling")), std::nullopt);
  EXPECT_EQ(sys.resolveLinks(""), std::nullopt);
}

TEST_F(ProcessInfoTest, StatusFollowsLinksToWhatTheyLeadTo) {
  ASSERT_TRUE(testsupport::makeUnixSymlink(real_, directory_ / L"folder-link"));
  ASSERT_TRUE(testsupport::makeUnixSymlink(real_ + L"\\claude.exe", directory_ / L"file-link"));
  // Each kind appears once directly and once through a link, so a status taken from the link
  // itself would show.
  struct {
    std::wstring path;
    bool directory;
  } const cases[] = {
      {real_ + L"\\claude.exe", false},
      {real_, true},
      {directory_ / L"file-link", false},
      {directory_ / L"folder-link", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.path));
    result<pathStatus> status = sys.statusFollowingLinks(utf8(c.path));
    ASSERT_TRUE(status.ok()) << status.failure().message;
    EXPECT_EQ(status.value().directory, c.directory);
  }
}

TEST_F(ProcessInfoTest, StatusOfWhatIsNotThereIsAnErrorWithTheSystemMessage) {
  ASSERT_TRUE(testsupport::makeUnixSymlink(directory_ / L"nowhere", directory_ / L"dangling"));
  // A missing file, a missing folder, a link to nothing and an empty path must fail alike, at the
  // open.
  for (const std::wstring& path :
       {directory_ / L"missing.exe", directory_ / L"no-folder\\claude.exe",
        directory_ / L"dangling", std::wstring()}) {
    SCOPED_TRACE(utf8(path));
    result<pathStatus> status = sys.statusFollowingLinks(utf8(path));
    ASSERT_FALSE(status.ok());
    const std::string& message = status.failure().message;
    EXPECT_EQ(message.rfind("CreateFileW: ", 0), 0u) << message;
    // The prefix has 13 characters, so something longer means that the system's message follows
    // it.
    EXPECT_GT(message.size(), 13u) << message;
  }
}

// Resolution of such a path cannot be shown here: Wine's GetFinalPathNameByHandleW fails
// with ERROR_MORE_DATA for any path beyond MAX_PATH, whatever the buffer.
TEST_F(ProcessInfoTest, StatusOfAPathLongerThanTheOldLimit) {
  std::wstring deep = real_;
  // Each round adds 26 characters, so the folder's path ends between 300 and 325, past the 260 of
  // MAX_PATH. CreateDirectoryW makes only the last level of a path, hence one call for each.
  while (deep.size() < 300) {
    deep += L"\\a-rather-long-folder-name";
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
  }
  const std::wstring file = deep + L"\\claude.vendor.exe";
  ASSERT_TRUE(testsupport::writeFile(file, "program"));
  result<pathStatus> status = sys.statusFollowingLinks(utf8(file));
  ASSERT_TRUE(status.ok()) << status.failure().message;
  EXPECT_FALSE(status.value().directory);
}

}  // namespace
}  // namespace trampoline::win32
