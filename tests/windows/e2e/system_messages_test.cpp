#include <gtest/gtest.h>

#include <aclapi.h>

#include "e2e/harness.h"
#include "support/wine.h"

// The failures that the README shows, with Windows' own words in them: what a user of an
// English system reads. Elsewhere the tests check a message's structure only.
namespace e2e {
namespace {

// Why the system's words cannot be checked here; empty when they can.
std::string noEnglishWords() {
  if (testsupport::underWine()) return "Wine words its system messages differently";
  wchar_t text[64];
  if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     ERROR_ACCESS_DENIED, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, 64,
                     nullptr) == 0) {
    return "this system has no US English message texts";
  }
  return "";
}

TEST(SystemMessages, ARealExecutableThatIsNoProgram) {
  const std::string why = noEnglishWords();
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
  const std::string why = noEnglishWords();
  if (!why.empty()) GTEST_SKIP() << why;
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
  const outcome result = version.run(version.trampoline());
  ASSERT_EQ(SetNamedSecurityInfoW(real.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, &empty, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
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
