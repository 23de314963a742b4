/*
 * Runs readConfigFile against real files on disk and checks the content it returns or the message
 * it fails with, for absent, oversized and non-regular paths and for files that change midway. The
 * fixture supplies a directory per test and deletes what pathOf registered there. The race tests
 * put actingFiles between readConfigFile and windowsConfigFiles; its hooks run synchronously
 * inside the call, so a replacement, removal or growth happens at a fixed point and needs no
 * timing. A hook has to be assigned before readResult is called.
 */
#include "win32/config_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "win32/utf16.h"

namespace trampoline::win32 {
namespace {

// A fresh directory of its own for each test, with a non-ASCII name so that the UTF-8 to
// UTF-16 border is crossed for real.
class ConfigFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // GetTempPathW's result ends in a backslash, so the name follows directly. The two escaped
    // bytes are one letter in UTF-8. Test name and process id keep parallel runs apart; a
    // directory left over under the same name makes the creation below fail.
    dir_ = toUtf8(temp) + "conf-\xC3\xA9-" + info->name() + "-" +
           std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(toWide(dir_).c_str(), nullptr)) << GetLastError();
  }
  // Files go first, because RemoveDirectoryW removes only empty directories. Failures are ignored:
  // sub exists in one test only, and a registered file may already have been moved or deleted by
  // the test itself.
  void TearDown() override {
    for (const std::string& file : created_) DeleteFileW(toWide(file).c_str());
    RemoveDirectoryW(toWide(dir_ + "\\sub").c_str());
    RemoveDirectoryW(toWide(dir_).c_str());
  }

  // Registers the path for TearDown but creates nothing. A file made without it would stay behind
  // and keep the directory from being removed.
  std::string pathOf(const std::string& name) {
    created_.push_back(dir_ + "\\" + name);
    return created_.back();
  }

  // Replaces the whole content by default; with OPEN_EXISTING it appends to a file that must
  // already be there. It returns void because the ASSERT macros need that, and a failed one leaves
  // only this helper, not the calling test.
  static void write(const std::string& path, const std::string& bytes, DWORD how = CREATE_ALWAYS) {
    // Full sharing lets this open succeed while the reader under test still holds the file, as the
    // beforeRead tests need.
    HANDLE file = CreateFileW(toWide(path).c_str(), FILE_APPEND_DATA | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, how,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    if (how == OPEN_EXISTING) SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_TRUE(ok && written == bytes.size()) << GetLastError();
  }

  std::string dir_;
  std::vector<std::string> created_;
};

// The real file layer, with room for a test to act between the guard's steps: after the
// first status and before the open, and after the open's size tests and before the read.
class actingFiles final : public configFileSystem {
 public:
  std::function<void()> beforeOpen = [] {};
  std::function<void()> beforeRead = [] {};

  result<std::optional<fileStatus>> entryStatus(const std::string& path) override {
    return real_.entryStatus(path);
  }
  result<std::unique_ptr<openFile>> openForReading(const std::string& path) override {
    beforeOpen();
    result<std::unique_ptr<openFile>> opened = real_.openForReading(path);
    if (!opened.ok()) return opened.failure();
    // The hook is copied into the wrapper here, so a beforeRead assigned after the open has no
    // effect on this file.
    return std::unique_ptr<openFile>(new actingOpenFile(std::move(opened.value()), beforeRead));
  }
  std::optional<fileIdentity> entryIdentity(const std::string& path) override {
    return real_.entryIdentity(path);
  }

 private:
  class actingOpenFile final : public openFile {
   public:
    actingOpenFile(std::unique_ptr<openFile> inner, std::function<void()> act)
        : inner_(std::move(inner)), act_(std::move(act)) {}
    result<fileStatus> status() override { return inner_->status(); }
    result<std::string> read(size_t limit) override {
      act_();
      return inner_->read(limit);
    }

   private:
    std::unique_ptr<openFile> inner_;
    std::function<void()> act_;
  };

  windowsConfigFiles real_;
};

// Folds both outcomes into one string, so that a single comparison covers success, content and
// message; the prefix keeps content apart from an error of the same text.
std::string readResult(configFileSystem& files, const std::string& path) {
  result<std::string> got = readConfigFile(files, path);
  return got.ok() ? "ok: " + got.value() : "error: " + got.failure().message;
}

TEST_F(ConfigFileOnDisk, AMissingFileOrDirectoryIsNoConfigFile) {
  windowsConfigFiles files;
  EXPECT_EQ(readResult(files, dir_ + "\\gateway.conf"), "error: no config file");
  EXPECT_EQ(readResult(files, dir_ + "\\.murvo\\desktop\\gateway.conf"), "error: no config file");
}

TEST_F(ConfigFileOnDisk, ADirectoryIsNotARegularFile) {
  ASSERT_TRUE(CreateDirectoryW(toWide(dir_ + "\\sub").c_str(), nullptr));
  windowsConfigFiles files;
  EXPECT_EQ(readResult(files, dir_ + "\\sub"), "error: config is not a regular file");
}

TEST_F(ConfigFileOnDisk, ReadsUpTo65536BytesUnchanged) {
  const std::string path = pathOf("gateway.conf");
  windowsConfigFiles files;

  write(path, "");
  EXPECT_EQ(readResult(files, path), "ok: ");

  std::string full(65536, 'x');
  // The explicit length 6 keeps the NUL, which would otherwise end the literal after five bytes.
  // Six bytes replace six, so the size stays at exactly 65536.
  full.replace(0, 6, std::string("\xEF\xBB\xBF\r\n\0", 6));
  write(path, full);
  EXPECT_EQ(readResult(files, path), "ok: " + full);

  write(path, std::string(65537, 'x'));
  EXPECT_EQ(readResult(files, path), "error: config is too large");
}

// The facts are asked for one by one; each must be what GetFileInformationByHandle reports,
// through the entry and through the open file alike, and two files must differ.
TEST_F(ConfigFileOnDisk, StatusAndIdentityAreWhatTheSystemReportsForTheFile) {
  const std::string path = pathOf("gateway.conf");
  const std::string other = pathOf("other.conf");
  // 70000 bytes are more than readConfigFile accepts, yet status and open must succeed here: the
  // file layer reports the size and does not judge it.
  write(path, std::string(70000, 'x'));
  write(other, "y");
  // An access of 0 is enough to query a file's metadata.
  HANDLE raw = CreateFileW(toWide(path).c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(raw, INVALID_HANDLE_VALUE) << GetLastError();
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL got_info = GetFileInformationByHandle(raw, &info);
  CloseHandle(raw);
  ASSERT_TRUE(got_info) << GetLastError();
  const fileIdentity expected{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};

  windowsConfigFiles files;
  result<std::optional<fileStatus>> entry = files.entryStatus(path);
  ASSERT_TRUE(entry.ok() && entry.value()) << (entry.ok() ? "" : entry.failure().message);
  EXPECT_EQ(entry.value()->attributes, info.dwFileAttributes);
  EXPECT_EQ(entry.value()->reparseTag, 0u);
  EXPECT_EQ(entry.value()->size, 70000u);
  EXPECT_EQ(entry.value()->identity, expected);

  result<std::unique_ptr<openFile>> opened = files.openForReading(path);
  ASSERT_TRUE(opened.ok()) << opened.failure().message;
  result<fileStatus> now = opened.value()->status();
  ASSERT_TRUE(now.ok()) << now.failure().message;
  EXPECT_EQ(now.value().attributes, info.dwFileAttributes);
  EXPECT_EQ(now.value().size, 70000u);
  EXPECT_EQ(now.value().identity, expected);

  EXPECT_EQ(files.entryIdentity(path), expected);
  const std::optional<fileIdentity> other_identity = files.entryIdentity(other);
  ASSERT_TRUE(other_identity);
  // Both files lie in one directory and so share the volume; the difference below must come from
  // the file index.
  EXPECT_EQ(other_identity->volumeSerialNumber, expected.volumeSerialNumber);
  EXPECT_NE(other_identity, expected);
}

// With both hooks left empty the wrapper must be transparent, so that the errors in the tests
// below can be put down to what their hooks do.
TEST_F(ConfigFileOnDisk, TheSeamItselfChangesNothing) {
  const std::string path = pathOf("gateway.conf");
  write(path, "base_url = https://x\n");
  actingFiles files;
  EXPECT_EQ(readResult(files, path), "ok: base_url = https://x\n");
}

TEST_F(ConfigFileOnDisk, AFileReplacedBeforeTheOpenIsRefused) {
  const std::string path = pathOf("gateway.conf");
  const std::string other = pathOf("other.conf");
  write(path, "base_url = https://good\n");
  actingFiles files;
  // Both contents are 24 bytes long, so the size cannot give the swap away.
  files.beforeOpen = [&] {
    write(other, "base_url = https://evil\n");
    ASSERT_TRUE(MoveFileExW(toWide(other).c_str(), toWide(path).c_str(), MOVEFILE_REPLACE_EXISTING))
        << GetLastError();
  };
  EXPECT_EQ(readResult(files, path), "error: config changed while opening");
}

TEST_F(ConfigFileOnDisk, AFileRemovedBeforeTheOpenGivesTheSystemError) {
  const std::string path = pathOf("gateway.conf");
  write(path, "x");
  actingFiles files;
  files.beforeOpen = [&] { ASSERT_TRUE(DeleteFileW(toWide(path).c_str())); };
  const std::string got = readResult(files, path);
  // Compares only the start, since the rest is the system's own error text.
  EXPECT_EQ(got.rfind("error: CreateFileW: ", 0), 0u) << got;
}

TEST_F(ConfigFileOnDisk, AFileThatGrowsAfterTheSizeTestsIsTooLarge) {
  const std::string path = pathOf("gateway.conf");
  write(path, "base_url = https://x\n");
  actingFiles files;
  // The size tests see 21 bytes; the append makes it 70021, past the bound, in the same file.
  files.beforeRead = [&] { write(path, std::string(70000, '#'), OPEN_EXISTING); };
  EXPECT_EQ(readResult(files, path), "error: config is too large");
}

TEST_F(ConfigFileOnDisk, AFileThatGrowsToTheBoundIsStillRead) {
  const std::string path = pathOf("gateway.conf");
  write(path, "a");
  actingFiles files;
  // 1 + 65535 gives exactly 65536, the largest size accepted. The result must hold the appended
  // bytes too, not just the one byte present at the open.
  files.beforeRead = [&] { write(path, std::string(65535, 'b'), OPEN_EXISTING); };
  EXPECT_EQ(readResult(files, path), "ok: a" + std::string(65535, 'b'));
}

}  // namespace
}  // namespace trampoline::win32
