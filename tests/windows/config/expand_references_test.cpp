/*
 * Holds expandEnvironmentReferences against ExpandEnvironmentStringsW on the same process
 * environment. No expected text is written down: the system's answer is the expectation for each
 * row.
 */
#include "config/expand_references.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "child/environment_view.h"
#include "win32/utf16.h"
#include "win32/windows_platform.h"

namespace trampoline::win32 {
namespace {

// The rule gives what the system's own expansion gives for the same environment, case
// variants of a name included.
TEST(ExpandEnvironmentReferencesOnWindows, AgreesWithTheSystemsExpansion) {
  const wchar_t* const names[] = {L"MURVO_X_DIR", L"MURVO_X_EMPTY", L"MURVO_X_LOOP",
                                  L"MURVO_X_PCT"};
  // Two values contain percent signs to show that inserted text is not read again: %MURVO_X_LOOP%
  // stays at "%MURVO_X_DIR%", and the "5%" does not pair with a later percent sign.
  const wchar_t* const values[] = {L"C:\\Users\\J\u00F6rg\\AppData", L"", L"%MURVO_X_DIR%", L"5%"};
  for (size_t i = 0; i < std::size(names); ++i) SetEnvironmentVariableW(names[i], values[i]);
  const char* const texts[] = {
      "%MURVO_X_DIR%\\Claude\\claude-code",
      "%murvo_x_dir%",
      "x%MURVO_X_EMPTY%y",
      "%MURVO_X_NOPE%\\x",
      "%MURVO_X_NOPE%MURVO_X_DIR%",
      "%%MURVO_X_DIR%",
      "%%",
      "100%",
      "%MURVO_X_DIR",
      "%MURVO_X_LOOP%",
      "%MURVO_X_PCT%MURVO_X_DIR%",
      "plain",
      "",
  };
  windowsPlatform sys;
  // Listed only after the variables are set, or the view would lack them.
  environmentView env(sys, sys.environmentList());
  for (const char* text : texts) {
    const std::wstring wide = toWide(text);
    wchar_t expanded[4096];
    const DWORD length = ExpandEnvironmentStringsW(wide.c_str(), expanded, 4096);
    // The length counts the terminating null, so 0 means failure even for the empty text.
    ASSERT_GT(length, 0u) << text;
    EXPECT_EQ(expandEnvironmentReferences(text, env), toUtf8(expanded)) << text;
  }
  for (const wchar_t* name : names) SetEnvironmentVariableW(name, nullptr);
}

}  // namespace
}  // namespace trampoline::win32
