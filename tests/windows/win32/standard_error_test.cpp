/*
 * Checks what writeLine does when standard error is a file, is missing or cannot be written to.
 * The fixture saves the current handle and picks a temporary path; each test then creates the
 * file, installs a handle, writes, and reads the file back through a second handle. Standard error
 * is shared by the whole process, so these tests cannot run in parallel within one process.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "win32/handle.h"
#include "win32/windows_platform.h"

namespace trampoline::win32 {
namespace {

// Points the process's standard error somewhere else for one test, and back.
class StandardErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the assertion below, because TearDown runs even when SetUp fails and would
    // otherwise install null.
    saved_ = GetStdHandle(STD_ERROR_HANDLE);
    wchar_t directory[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, directory), 0u);
    path_ = std::wstring(directory) + L"standard-error-" + std::to_wstring(GetCurrentProcessId()) +
            L".txt";
  }
  void TearDown() override {
    SetStdHandle(STD_ERROR_HANDLE, saved_);
    DeleteFileW(path_.c_str());
  }

  handle createFile() {
    return handle(CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, 0, nullptr));
  }
  std::string fileContent() {
    // The writing handle is still open at this point, so without FILE_SHARE_WRITE this open would
    // fail.
    handle file(CreateFileW(path_.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr));
    char buffer[4096];
    DWORD read = 0;
    // The marker differs from an empty string, so a failed read cannot pass for an empty file.
    if (!file || !ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) return "<unread>";
    return std::string(buffer, read);
  }

  windowsPlatform sys;
  HANDLE saved_ = nullptr;
  std::wstring path_;
};

TEST_F(StandardErrorTest, AFileGetsTheUtf8BytesOfEachLineUnchanged) {
  handle file = createFile();
  ASSERT_TRUE(file);
  SetStdHandle(STD_ERROR_HANDLE, file.get());
  sys.writeLine("first line\n");
  sys.writeLine("C:\\Users\\Zoë\\😀\n");
  EXPECT_EQ(fileContent(), "first line\nC:\\Users\\Zoë\\😀\n");
}

TEST_F(StandardErrorTest, AMissingOrBrokenStandardErrorIsIgnored) {
  handle file = createFile();
  ASSERT_TRUE(file);
  HANDLE closed = nullptr;
  // Closing a duplicate yields a stale handle value while the original stays open.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), file.get(), GetCurrentProcess(), &closed, 0,
                              FALSE, DUPLICATE_SAME_ACCESS));
  CloseHandle(closed);
  for (HANDLE broken : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, closed}) {
    SetStdHandle(STD_ERROR_HANDLE, broken);
    sys.writeLine("lost\n");
  }
  // A read-only handle makes the write fail; the failure stays silent.
  handle read_only(CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
  SetStdHandle(STD_ERROR_HANDLE, read_only.get());
  sys.writeLine("lost too\n");
  EXPECT_EQ(fileContent(), "");
}

}  // namespace
}  // namespace trampoline::win32
