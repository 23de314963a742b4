// The own command line and environment as the system gives them.
#include <windows.h>

#include <gtest/gtest.h>

#include "win32/utf16.h"
#include "win32/windows_platform.h"

namespace trampoline {
namespace {

TEST(OwnCommandLine, IsTheSystemsLineAsItStands) {
  win32::windowsPlatform sys;
  // Compared as one string, so quoting and spaces must come through unparsed.
  EXPECT_EQ(sys.ownCommandLine(), win32::asU16(GetCommandLineW()));
}

TEST(EnvironmentList, HoldsWhatWasSetInTheSystemsOrder) {
  win32::windowsPlatform sys;
  ASSERT_TRUE(SetEnvironmentVariableW(L"CHILD_TEST_\u00e9", L"v\u00e9=1"));
  const std::vector<std::u16string> entries = sys.environmentList();
  size_t found = 0;
  // Adds 1 for each exact match, so the test catches a missing entry and a doubled one. The value
  // has an equals sign of its own, which must survive.
  for (const std::u16string& entry : entries) found += entry == u"CHILD_TEST_\u00e9=v\u00e9=1";
  EXPECT_EQ(found, 1u);
  SetEnvironmentVariableW(L"CHILD_TEST_\u00e9", nullptr);
}

// Names the system takes for one variable have one key, and names it keeps apart differ.
TEST(EnvironmentNameKey, MatchesHowTheSystemComparesNames) {
  win32::windowsPlatform sys;
  // No expected answer is written here: Windows itself is asked for each pair, so the key must
  // follow its rules and not those of Unicode or the C library.
  const std::pair<std::u16string, std::u16string> pairs[] = {
      {u"path", u"PATH"},     {u"Sys_Root", u"SYS_ROOT"}, {u"\u00e9t\u00e9", u"\u00c9T\u00c9"},
      {u"\u00ff", u"\u0178"}, {u"\u03c3", u"\u03a3"},     {u"\u0434", u"\u0414"},
      {u"\u0131", u"I"},      {u"\u017f", u"S"},          {u"\u00df", u"SS"},
      {u"a1", u"A2"},
  };
  for (const auto& [lower, upper] : pairs) {
    // The prefix keeps the test off real variables; a bare "path" would overwrite PATH.
    const std::u16string name = u"CHILD_KEY_" + lower;
    const std::u16string other = u"CHILD_KEY_" + upper;
    ASSERT_TRUE(SetEnvironmentVariableW(win32::wideData(name), L"x"));
    // With no buffer the call returns the size needed, 2 for "x" with its NUL, and 0 when the name
    // is not found.
    const bool same_for_system = GetEnvironmentVariableW(win32::wideData(other), nullptr, 0) > 0;
    SetEnvironmentVariableW(win32::wideData(name), nullptr);
    EXPECT_EQ(sys.environmentNameKey(name) == sys.environmentNameKey(other), same_for_system)
        << win32::toUtf8(std::wstring(name.begin(), name.end()));
  }
  // The leading equals sign belongs to the name, as in the entries that hold a drive's current
  // directory; only the letter changes.
  EXPECT_EQ(sys.environmentNameKey(u"=c:"), u"=C:");
}

}  // namespace
}  // namespace trampoline
