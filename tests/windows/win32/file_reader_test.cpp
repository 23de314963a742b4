/*
 * Runs readConfigFile and windowsFileReader against real files, to show what the guarded read
 * returns when the file is missing, too large, replaced, held by a writer or rewritten meanwhile.
 * The tests with a fixed order of events use actingFiles, which passes each call on to the real
 * reader and runs a test's hook before the open, before the read or during a pause. The last test
 * has no such order: a second thread rewrites the file while the main thread reads it again and
 * again. Paths are UTF-8 throughout and become UTF-16 at each direct Win32 call.
 */
#include "win32/file_reader.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "config/config_file.h"
#include "win32/handle.h"
#include "win32/system_message.h"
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
    // GetTempPathW ends its answer with a backslash, so none is added. The test name and process
    // ID keep tests and parallel runs apart.
    dir_ = toUtf8(temp) + "conf-\xC3\xA9-" + info->name() + "-" +
           std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(toWide(dir_).c_str(), nullptr)) << GetLastError();
  }
  void TearDown() override {
    // Files go first, since RemoveDirectoryW removes only empty directories. Failures are ignored:
    // a test may have renamed or deleted a file, and most make no "sub".
    for (const std::string& file : created_) DeleteFileW(toWide(file).c_str());
    RemoveDirectoryW(toWide(dir_ + "\\sub").c_str());
    RemoveDirectoryW(toWide(dir_).c_str());
  }

  // Gives a path in the test's directory and notes it for TearDown, without creating the file. A
  // file made under a path that did not come from here would stay behind and keep the directory
  // from being removed.
  std::string pathOf(const std::string& name) {
    created_.push_back(dir_ + "\\" + name);
    return created_.back();
  }

  // Writes the bytes in one call and closes the file before returning, so that no handle of the
  // test's own stands in the reader's way. By default an existing file is replaced; with
  // OPEN_EXISTING the bytes go after the old ones.
  static void write(const std::string& path, const std::string& bytes, DWORD how = CREATE_ALWAYS) {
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
class actingFiles final : public fileReader {
 public:
  std::function<void()> beforeOpen = [] {};
  std::function<void()> beforeRead = [] {};
  std::function<void()> duringPause = [] {};
  // Counted up before duringPause runs, so the hook sees 1 during the first pause.
  int pauses = 0;

  result<std::optional<fileStatus>> entryStatus(const std::string& path) override {
    return real_.entryStatus(path);
  }
  result<std::unique_ptr<openFile>> openForReading(const std::string& path) override {
    beforeOpen();
    result<std::unique_ptr<openFile>> opened = real_.openForReading(path);
    // A failure or an empty pointer goes back as it came: there is no open file to wrap, and
    // beforeRead does not run.
    if (!opened.ok() || !opened.value()) return opened;
    // The hook is copied into the open file here, so it must be assigned before the file is
    // opened.
    return std::unique_ptr<openFile>(new actingOpenFile(std::move(opened.value()), beforeRead));
  }
  void waitBriefly(uint32_t milliseconds) override {
    ++pauses;
    duringPause();
    real_.waitBriefly(milliseconds);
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
    result<fileStatus> contentStatus() override { return inner_->contentStatus(); }
    result<std::string> read(size_t limit) override {
      act_();
      return inner_->read(limit);
    }

   private:
    std::unique_ptr<openFile> inner_;
    std::function<void()> act_;
  };

  windowsFileReader real_;
};

// Puts either outcome into one string, so that a single comparison checks both success and text.
// The prefix keeps file contents that read like an error apart from a real one.
std::string readResult(fileReader& files, const std::string& path) {
  result<std::string> got = readConfigFile(files, path);
  return got.ok() ? "ok: " + got.value() : "error: " + got.failure().message;
}

TEST_F(ConfigFileOnDisk, AMissingFileOrDirectoryIsNoConfigFile) {
  windowsFileReader files;
  EXPECT_EQ(readResult(files, dir_ + "\\gateway.conf"), "error: no config file");
  // Here the parent directories are missing too, which Windows reports with another error code
  // than a missing file; both must count as no config file.
  EXPECT_EQ(readResult(files, dir_ + "\\.murvo\\desktop\\gateway.conf"), "error: no config file");
}

TEST_F(ConfigFileOnDisk, ADirectoryIsNotARegularFile) {
  ASSERT_TRUE(CreateDirectoryW(toWide(dir_ + "\\sub").c_str(), nullptr));
  windowsFileReader files;
  EXPECT_EQ(readResult(files, dir_ + "\\sub"), "error: config is not a regular file");
}

TEST_F(ConfigFileOnDisk, ReadsUpTo65536BytesUnchanged) {
  const std::string path = pathOf("gateway.conf");
  windowsFileReader files;

  write(path, "");
  EXPECT_EQ(readResult(files, path), "ok: ");

  std::string full(65536, 'x');
  // A byte order mark, a line break and a NUL take the place of six bytes, so the size stays
  // 65536. The explicit length 6 is needed because the literal would otherwise end at its NUL. A
  // read that dropped the mark, translated line ends or stopped at a NUL would show.
  full.replace(0, 6, std::string("\xEF\xBB\xBF\r\n\0", 6));
  write(path, full);
  EXPECT_EQ(readResult(files, path), "ok: " + full);

  // One byte over the limit must be refused, not cut to 65536.
  write(path, std::string(65537, 'x'));
  EXPECT_EQ(readResult(files, path), "error: config is too large");
}

// The facts are asked for one by one; each must be what GetFileInformationByHandle reports,
// through the entry and through the open file alike, and two files must differ.
TEST_F(ConfigFileOnDisk, StatusAndIdentityAreWhatTheSystemReportsForTheFile) {
  const std::string path = pathOf("gateway.conf");
  const std::string other = pathOf("other.conf");
  // Larger than readConfigFile accepts, which shows that the status reports the true size and
  // applies no limit of its own.
  write(path, std::string(70000, 'x'));
  write(other, "y");
  // Access 0 is enough to ask for a file's facts. The handle is closed before the reader is used,
  // so it cannot affect the reader's open.
  HANDLE raw = CreateFileW(toWide(path).c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(raw, INVALID_HANDLE_VALUE) << GetLastError();
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL got_info = GetFileInformationByHandle(raw, &info);
  CloseHandle(raw);
  ASSERT_TRUE(got_info) << GetLastError();
  const fileIdentity expected{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};

  windowsFileReader files;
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

  // The file is still open through "opened" here, so the identity of an entry must be available
  // while a reader holds it.
  EXPECT_EQ(files.entryIdentity(path), expected);
  const std::optional<fileIdentity> other_identity = files.entryIdentity(other);
  ASSERT_TRUE(other_identity);
  // Both files lie on one volume, so the difference must come from the file index.
  EXPECT_EQ(other_identity->volumeSerialNumber, expected.volumeSerialNumber);
  EXPECT_NE(other_identity, expected);
}

// With the hooks left empty, actingFiles must give what the real reader gives; otherwise the tests
// that use it would prove nothing about the guard.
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
  // Runs after the first status. The rename puts a different file under the same path, so the file
  // that gets opened is not the one that was looked at.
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
  // The first status has already found the file, so its loss now is reported as the system's error
  // and not as "no config file".
  files.beforeOpen = [&] { ASSERT_TRUE(DeleteFileW(toWide(path).c_str())); };
  const std::string got = readResult(files, path);
  // The system's words alone, naming no call: they reach a user inside a sentence.
  EXPECT_EQ(got, "error: " + systemMessage(ERROR_FILE_NOT_FOUND)) << got;
}

// A handle open for writing, as an editor saving the file holds one.
handle openForWriting(const std::string& path) {
  // Shares everything, so that a sharing violation between this handle and the reader comes from
  // what the reader refuses to share.
  return handle(CreateFileW(toWide(path).c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

TEST_F(ConfigFileOnDisk, NoWriterGetsInWhileTheFileIsReadButARenameDoes) {
  const std::string path = pathOf("gateway.conf");
  const std::string moved = pathOf("moved.conf");
  write(path, "base_url = https://x\n");
  actingFiles files;
  DWORD writer_error = 0;
  BOOL renamed = FALSE;
  files.beforeRead = [&] {
    // The error is taken at once, before the rename below can replace it.
    writer_error = openForWriting(path) ? 0 : GetLastError();
    // The rename works only if the reader's handle shares delete access. The read then goes on
    // through that handle, so the whole text arrives although the path no longer exists.
    renamed = MoveFileExW(toWide(path).c_str(), toWide(moved).c_str(), 0);
  };
  EXPECT_EQ(readResult(files, path), "ok: base_url = https://x\n");
  EXPECT_EQ(writer_error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(renamed) << GetLastError();
}

TEST_F(ConfigFileOnDisk, AWriterThatHoldsTheFileIsWaitedForBriefly) {
  const std::string path = pathOf("gateway.conf");
  write(path, "base_url = https://x\n");

  handle writer = openForWriting(path);
  ASSERT_TRUE(writer) << GetLastError();
  actingFiles held;
  EXPECT_EQ(readResult(held, path), "error: config is being written");
  // The writer never lets go, so the read gives up after its fourth pause.
  EXPECT_EQ(held.pauses, 4);

  actingFiles released;
  released.duringPause = [&] {
    // Closes the writer during the second pause. The next attempt succeeds, so the count stays at
    // 2.
    if (released.pauses == 2) writer.reset();
  };
  EXPECT_EQ(readResult(released, path), "ok: base_url = https://x\n");
  EXPECT_EQ(released.pauses, 2);
}

// One version of the file, made of lines that name it, so that a mix of two shows.
std::string version(char name, size_t lines) {
  std::string text = std::string("base_url = https://") + name + ".invalid\n";
  for (size_t i = 0; i < lines; ++i) text += "# " + std::string(60, name) + "\n";
  return text;
}

// Rewrites the file in place, as editors and scripts do, until told to stop: the two
// versions in turn, either written over the old bytes and then cut to length, or cut to
// nothing first and then written in 4 KiB pieces. A read that comes in between sees the
// file whole or is told that it is being written, never a mix or a part.
TEST_F(ConfigFileOnDisk, AFileRewrittenInPlaceIsReadWholeOrNotAtAll) {
  const std::string path = pathOf("gateway.conf");
  // The first line has 29 bytes and each further one 63, so a has 29 + 150 * 63 = 9479 bytes and b
  // has 5699. The lengths differ, and both need more than one 4 KiB piece: three for a, two for b.
  const std::string a = version('a', 150), b = version('b', 90);
  write(path, a);

  // What the two threads share. The path and texts stay unchanged while the thread runs; the main
  // thread sets stop, and reads rewrites only after the thread has ended.
  struct writerState {
    std::wstring path;
    const std::string* versions[2];
    volatile LONG stop = 0;
    LONG rewrites = 0;
  } state{toWide(path), {&a, &b}};
  // Captures nothing, because only such a lambda converts to the plain function pointer
  // CreateThread takes; its data comes through the pointer argument.
  auto rewriteLoop = [](void* raw) -> DWORD {
    auto& w = *static_cast<writerState*>(raw);
    for (unsigned n = 0; !w.stop; ++n) {
      const std::string& text = *w.versions[n % 2];
      // The version changes each round and the manner every second one: n = 0 writes a in place, 1
      // b in place, 2 a in pieces after truncation, 3 b likewise. A refused open uses up its n as
      // well.
      const bool in_chunks = (n / 2) % 2 == 1;
      // The writer shares reading, so it is the reader's own refusal to share writing that keeps
      // it out of a half-written file.
      HANDLE file = CreateFileW(w.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                in_chunks ? TRUNCATE_EXISTING : OPEN_EXISTING, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) {  // the reader has it: come back
        Sleep(0);
        continue;
      }
      for (size_t at = 0; at < text.size(); at += 4096) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(4096, text.size() - at));
        WriteFile(file, text.data() + at, piece, &written, nullptr);
        // Gives the reader a chance to run while the file is only partly written.
        if (in_chunks) Sleep(0);
      }
      // Written over a, the shorter b leaves 9479 - 5699 = 3780 old bytes at the end until this
      // cut. After a truncating open there is nothing to cut.
      SetEndOfFile(file);
      CloseHandle(file);
      ++w.rewrites;
      // Leaves the file closed for a moment, so that some reads can succeed.
      Sleep(1);
    }
    return 0;
  };
  HANDLE writer = CreateThread(nullptr, 0, rewriteLoop, &state, 0, nullptr);
  ASSERT_NE(writer, nullptr);

  // Nothing from here to the wait may return early: the thread uses state, a and b, which live in
  // this function. Results are therefore counted and judged after the thread has ended.
  std::map<std::string, int> outcomes;
  int mixed_or_cut = 0;
  windowsFileReader files;
  for (int i = 0; i < 500; ++i) {
    result<std::string> got = readConfigFile(files, path);
    if (!got.ok()) {
      ++outcomes["error: " + got.failure().message];
    } else if (got.value() == a || got.value() == b) {
      ++outcomes[got.value() == a ? "whole a" : "whole b"];
    } else {
      ++mixed_or_cut;
    }
  }
  state.stop = 1;
  WaitForSingleObject(writer, INFINITE);
  CloseHandle(writer);

  std::string seen;
  for (const auto& [what, count] : outcomes) seen += what + ": " + std::to_string(count) + "; ";
  EXPECT_EQ(mixed_or_cut, 0) << seen;
  // These two counts show that the threads really met: at least one read got through and the file
  // was rewritten more than ten times. Indexing the map may add a zero entry, which the loop below
  // passes over as it looks at errors alone.
  EXPECT_GT(outcomes["whole a"] + outcomes["whole b"], 0) << seen;
  EXPECT_GT(state.rewrites, 10) << seen;
  for (const auto& [what, count] : outcomes) {
    if (what.rfind("error: ", 0) == 0) {
      EXPECT_EQ(what, "error: config is being written") << seen;
    }
  }
}

}  // namespace
}  // namespace trampoline::win32
