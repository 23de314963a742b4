#include "win32/system_message.h"

#include <gtest/gtest.h>

namespace trampoline::win32 {
namespace {

// Wording differs between Windows and Wine, so the tests check a message's structure.
TEST(SystemMessage, HasNoTrailingLineBreakAndFallsBackToTheCode) {
  const std::string known = systemMessage(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(known.empty());
  EXPECT_NE(known.back(), '\n');
  EXPECT_NE(known.back(), '\r');
  // NTSTATUS values have no text in the system message table.
  EXPECT_EQ(systemMessage(0xC000013A), "error 3221225786");
}

TEST(SystemMessage, NamesTheCallThatFailed) {
  EXPECT_EQ(systemError("OpenProcess", ERROR_ACCESS_DENIED).message,
            "OpenProcess: " + systemMessage(ERROR_ACCESS_DENIED));
}

TEST(FileError, PutsThePathWhereTheMessageHasRoomForItElseInFront) {
  const std::string path = "C:\\v\\claude.vendor.exe";
  const std::string bad_format = fileError(path, ERROR_BAD_EXE_FORMAT).message;
  EXPECT_NE(bad_format.find(path), std::string::npos) << bad_format;
  EXPECT_EQ(bad_format.find("%1"), std::string::npos) << bad_format;
  EXPECT_EQ(fileError(path, ERROR_FILE_NOT_FOUND).message,
            path + ": " + systemMessage(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace trampoline::win32
