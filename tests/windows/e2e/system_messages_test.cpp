#include <gtest/gtest.h>

#include <aclapi.h>

#include "e2e/harness.h"

// The failures that docs/DEVELOPING.md shows, with Windows' own words in them: what a user of an
// English system reads. Elsewhere the tests check a message's structure only.
namespace e2e {
namespace {

// Why the system's words for the error cannot be checked here; empty when they can: the
// system must word it in US English as Windows does (Wine words many otherwise).
std::string otherWords(DWORD code, const std::string& windows_words) {
  wchar_t text[256];
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                     MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, 256, nullptr);
  if (length == 0) return "this system has no US English text for error " + std::to_string(code);
  std::string words = utf8(std::wstring(text, length));
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r')) words.pop_back();
  if (words == windows_words) return "";
  return "this system words error " + std::to_string(code) + " as \"" + words +
         "\", not as Windows does";
}

TEST(SystemMessages, ARealExecutableThatIsNoProgram) {
  const std::string why = otherWords(ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application.");
  if (!why.empty()) GTEST_SKIP() << why;
  versionDirectory version(false);
  ASSERT_TRUE(testsupport::writeFile(version.realPath(), "not a program\n"));
  const outcome result = version.run(version.trampoline());
  EXPECT_EQ(result.exitCode, 72u);
  const std::string path = printedRealPath(version);
  EXPECT_EQ(messagesOf(result),
            (std::vector<std::string>{"Murvo routing is off for this session (no config file); "
                                      "starting Claude Code unrouted",
                                      "could not start Claude Code at " + path + ": " + path +
                                          " is not a valid Win32 application."}));
}

TEST(SystemMessages, ARealExecutableThatMayNotBeRun) {
  versionDirectory version;
  // An empty access list grants nobody anything; the owner may still change it, and does
  // after the run: empty again, but open to what the folder passes down.
  ACL empty;
  ASSERT_TRUE(InitializeAcl(&empty, sizeof empty, ACL_REVISION));
  std::wstring real = version.realPath();
  ASSERT_EQ(SetNamedSecurityInfoW(real.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, &empty, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  // Wine keeps the access list but does not enforce it: the file still opens to be run.
  const HANDLE opened = CreateFileW(real.c_str(), GENERIC_READ | GENERIC_EXECUTE, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  const bool enforced = opened == INVALID_HANDLE_VALUE;
  if (!enforced) CloseHandle(opened);
  const std::string why =
      enforced ? otherWords(ERROR_ACCESS_DENIED, "Access is denied.")
               : "this system ignores an empty access list: a file that grants nobody anything "
                 "still opens to be run, so its start is not refused";
  const outcome result = why.empty() ? version.run(version.trampoline()) : outcome{};
  ASSERT_EQ(SetNamedSecurityInfoW(real.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, &empty, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  if (!why.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(result.exitCode, 72u);
  const std::string path = printedRealPath(version);
  EXPECT_EQ(messagesOf(result),
            (std::vector<std::string>{
                "Murvo routing is off for this session (no config file); "
                "starting Claude Code unrouted",
                "could not start Claude Code at " + path + ": " + path + ": Access is denied."}));
}

}  // namespace
}  // namespace e2e
