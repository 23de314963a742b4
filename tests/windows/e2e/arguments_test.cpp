#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

std::vector<std::wstring> childArguments(const outcome& result) {
  return result.record ? result.record->all("arg") : std::vector<std::wstring>{};
}

TEST(Arguments, ReachTheChildUnchanged) {
  const std::vector<std::vector<std::wstring>> cases = {
      {},
      {L""},
      {L"", L"", L""},
      {L"plain", L"two words", L"  leading and trailing  "},
      {L"tab\there", L"\t", L" "},
      {L"a\"b", L"\"", L"\"\"", L"\"quoted\"", L"say \"hi\" now"},
      {L"trailing\\", L"C:\\Program Files\\", L"two\\\\", L"\\\\\"", L"back\\\\\"slash"},
      {L"\\\\server\\share\\dir", L"\\\\server\\share with blank\\", L"\\\\?\\C:\\long"},
      {L"Zoë", L"日本語 テキスト", L"😀", L"naïve \"résumé\"\\"},
      {L"--flag=value", L"-p", L"what is 2+2?", L"a&b|c<d>e^f%PATH%"},
      {L"line\nbreak", L"carriage\rreturn", L"\v"},
  };
  for (const auto& arguments : cases) {
    versionDirectory version;
    version.writeConfig(routedConfig);
    const launch how = version.trampoline(arguments);
    SCOPED_TRACE(utf8(how.commandLine));
    std::vector<std::wstring> expected{version.trampolinePath()};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    ASSERT_EQ(splitBySystem(how.commandLine), expected) << "the test's own quoting is wrong";

    const outcome result = version.run(how);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0u) << result.errors;
    EXPECT_EQ(childArguments(result), expected);
    EXPECT_EQ(result.errors, "");
  }
}

// Command lines written by hand, as other programs write them; the child must split them
// exactly as the system splits the trampoline's own.
TEST(Arguments, HandWrittenCommandLinesSplitAsTheSystemSplitsThem) {
  const std::wstring cases[] = {
      L"claude.exe alpha \"beta gamma\"",
      L"claude.exe",
      L"\"C:\\Program Files\\Claude\\claude.exe\" --print",
      L"\"C:\\odd\"name\\claude.exe\" x",
      L"claude.exe   many    blanks\t\ttabs  ",
      L"claude.exe \"unbalanced",
      L"claude.exe a\\\\\\\"b c\\\\\\\\\"d e\"",
      L"claude.exe \"\"\"triple\"\"\" \"\"",
      L"claude.exe \"a\"b\"c\" 'single quotes'",
      L"claude.exe trailing\\ \"C:\\dir with blank\\\\\"",
      L"claude.exe \\\\server\\share \"\\\\?\\UNC\\server\\share\"",
  };
  for (const std::wstring& line : cases) {
    SCOPED_TRACE(utf8(line));
    versionDirectory version;
    launch how = version.trampoline();
    how.commandLine = line;
    const outcome result = version.run(how);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0u) << result.errors;
    EXPECT_EQ(childArguments(result), splitBySystem(line));
  }
}

// The child's command line is the trampoline's own, unchanged: a child that reads it by
// other rules than the system's (a C runtime's, which differ for argument 0 too) reads the
// same.
TEST(Arguments, TheLineReachesTheChildAsItCame) {
  const std::wstring tails[] = {
      L"",
      L" \"a\"\"b c\"",
      L" \"a\"\"\"b\" c \"\"\"\"",
      L" a\"\"b c",
      L" \"unterminated quote",
      L" \\\\\\\"a b\\\\ c\\\\\"",
      L"   several   blanks   ",
      L"\ttabs\t\tand \t blanks\t",
      L" \u00e9 \U0001F600",
  };
  for (const std::wstring& tail : tails) {
    for (const std::wstring program : {L"claude.exe", L"\"claude.exe\""}) {
      const std::wstring line = program + tail;
      SCOPED_TRACE(utf8(line));
      versionDirectory version;
      launch how = version.trampoline();
      how.commandLine = line;
      const outcome result = version.run(how);
      ASSERT_TRUE(result.record) << result.errors;
      EXPECT_EQ(result.record->one("commandline"), line);
      EXPECT_EQ(childArguments(result), splitBySystem(line));
    }
  }
}

// Both splitters, the system's and the C runtime's, read the child's line as they read it
// started straight from the parent: with argument 0 in quotes ending in a backslash, which the
// system ends at the quote and a C runtime (Wine's, for one) runs on past. A line that names
// no argument 0 gets the trampoline's own path, which both read back.
TEST(Arguments, BothSplittersReadArgumentZeroAsFromTheParent) {
  for (const std::wstring line : {L"\"a\\\" b", L"\"a\\\" b \"c d\" e\\\"f", L"", L"  \t"}) {
    SCOPED_TRACE(utf8(line));
    versionDirectory version;
    launch how = version.trampoline();
    how.commandLine = line;
    const outcome result = version.run(how);
    ASSERT_TRUE(result.record) << result.errors;
    std::vector<std::wstring> system{version.trampolinePath()}, runtime = system;
    if (line.find_first_not_of(L" \t") != std::wstring::npos) {
      how.program = version.realPath();
      const outcome direct = version.run(how);
      ASSERT_TRUE(direct.record) << direct.errors;
      system = childArguments(direct);
      runtime = direct.record->all("crtarg");
    }
    EXPECT_EQ(childArguments(result), system);
    EXPECT_EQ(result.record->all("crtarg"), runtime);
  }
}

// A line of the most Windows passes on, its empty argument 0 first, reaches the child whole.
TEST(Arguments, TheLongestLineReachesTheChildWhole) {
  versionDirectory version;
  version.writeConfig(routedConfig);
  launch how = version.trampoline();
  how.commandLine = L" " + std::wstring(32765, L'a');
  const outcome result = version.run(how);
  ASSERT_TRUE(result.record) << result.errors;
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_EQ(result.record->one("commandline"), how.commandLine);
  EXPECT_EQ(result.errors, "");
}

TEST(Arguments, TheExampleKeepsItsBlankInsideQuotes) {
  versionDirectory version;
  launch how = version.trampoline();
  how.commandLine = L"claude alpha \"beta gamma\"";
  const outcome result = version.run(how);
  ASSERT_TRUE(result.record);
  EXPECT_EQ(childArguments(result),
            (std::vector<std::wstring>{L"claude", L"alpha", L"beta gamma"}));
  EXPECT_EQ(result.record->one("commandline"), L"claude alpha \"beta gamma\"");
}

}  // namespace
}  // namespace e2e
