/*
 * Holds the path functions to Windows rules with tables of strings, so no drive or share has to
 * exist. Cleaning underlies joining: the join tables expect the base to come out cleaned before
 * the name is added. The other tests take a path apart or turn a verbatim path into a plain one.
 */
#include "paths/windows_path.h"

#include <gtest/gtest.h>

namespace trampoline {
namespace {

struct cleanCase {
  const char* input;
  const char* expected;
};

// A ".." stops at the root: C:\..\..\ann is C:\ann, and for a share the root is \\server\share, so
// \\server\share\a\..\..\b keeps both names. C:..\x has no root and keeps its "..", since it
// counts from the drive's current directory.
TEST(CleanPath, FollowsWindowsRules) {
  const cleanCase cases[] = {
      {"C:\\Users\\ann", "C:\\Users\\ann"},
      {"C:/Users/ann/", "C:\\Users\\ann"},
      {"C:\\\\Users//\\ann", "C:\\Users\\ann"},
      {"C:\\Users\\.\\ann\\.", "C:\\Users\\ann"},
      {"C:\\Users\\bob\\..\\ann", "C:\\Users\\ann"},
      {"C:\\..\\..\\ann", "C:\\ann"},
      {"C:\\", "C:\\"},
      {"C:", "C:."},
      {"C:.murvo\\desktop", "C:.murvo\\desktop"},
      {"C:..\\x", "C:..\\x"},
      {"\\\\server\\share\\a\\..\\..\\b", "\\\\server\\share\\b"},
      {"//server/share/a", "\\\\server\\share\\a"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"\\\\server\\share\\", "\\\\server\\share\\"},
      {"\\\\srv", "\\\\srv"},
      {"\\\\server\\share\\..", "\\\\server\\share\\"},
      {"\\\\server\\\\/share\\a", "\\\\server\\share\\a"},
      {"\\\\server\\\\share", "\\\\server\\share"},
      {"\\\\server\\\\", "\\\\server\\"},
      {"\\Users\\ann", "\\Users\\ann"},
      {"..\\..\\a\\..\\b", "..\\..\\b"},
      {"a\\..\\..", ".."},
      {"a\\..", "."},
      {"", "."},
      {"\\..", "\\"},
      {".\\c:x", ".\\c:x"},
      {"a\\..\\c:", ".\\c:"},
      {"a\\..\\1:", ".\\1:"},
      {"a\\..\\1:x", ".\\1:x"},
      {"a\\..\\.:x", ".\\.:x"},
      {"a\\..\\\xc3\xa9:x", ".\\\xc3\xa9:x"},
      {"a\\..\\\xe2\x82\xac:", ".\\\xe2\x82\xac:"},
      {"a\\..\\\xff:x", ".\\\xff:x"},
      {"a\\..\\\xf0\x9f\x98\x80:x", "\xf0\x9f\x98\x80:x"},  // two UTF-16 units: no drive
      {"a\\..\\ab:c", "ab:c"},                              // a stream name, not a drive
      {"1:\\a\\..", "1:\\"},
      {"\xc3\xa9:", "\xc3\xa9:."},
      {"..\\c:", "..\\c:"},
  };
  // Dropping a\.. from a\..\c: would leave c:, which names a drive, so the result keeps a leading
  // dot and separator. One UTF-16 unit before the colon calls for that: the two-byte and
  // three-byte UTF-8 characters in the table are one unit each, and the lone byte ff is treated
  // alike.
  for (const cleanCase& c : cases) {
    EXPECT_EQ(cleanPath(c.input), c.expected) << "input: " << c.input;
  }
}

// A second pass must not undo what the first one guarded: a/../1:x becomes .\1:x, and dropping the
// dot there would turn it into a path on drive 1:.
TEST(CleanPath, CleaningACleanPathChangesNothing) {
  const char* inputs[] = {"C:\\a\\b", "C:.",        "..\\x", "\\\\s\\h\\x", "C:\\",
                          ".",        "\\\\s\\\\h", "\\\\s", "./n:",        "a/../1:x"};
  for (const char* input : inputs) EXPECT_EQ(cleanPath(cleanPath(input)), cleanPath(input));
}

// C:x\y counts from the current directory of drive C, while C:\x\y starts at its root, so an added
// separator would change the place meant. For a like reason an empty base leaves x\y relative.
TEST(JoinPath, AddsOneSeparatorUnlessTheBaseEndsInOneOrADrive) {
  const struct {
    const char* base;
    const char* expected;
  } cases[] = {
      {"C:\\Users\\ann", "C:\\Users\\ann\\x\\y"},
      {"C:\\Users\\ann\\", "C:\\Users\\ann\\x\\y"},
      {"C:/Users/ann/", "C:\\Users\\ann\\x\\y"},
      {"C:", "C:x\\y"},
      {"c:", "c:x\\y"},
      {"C:.", "C:x\\y"},
      {"C:\\dir:", "C:\\dir:\\x\\y"},  // only a bare drive's colon joins without a separator
      {"C:\\\\Users//ann\\\\", "C:\\Users\\ann\\x\\y"},
      {"C:\\Users\\.\\bob\\..\\ann\\.", "C:\\Users\\ann\\x\\y"},
      {"C:\\a\\..\\..\\..", "C:\\x\\y"},
      {"\\\\server\\share", "\\\\server\\share\\x\\y"},
      {"\\\\server", "\\\\server\\x\\y"},
      {"1:", "1:x\\y"},
      {"\\\\server\\share\\", "\\\\server\\share\\x\\y"},
      {"//server/share/home", "\\\\server\\share\\home\\x\\y"},
      {"\\\\server\\share\\..", "\\\\server\\share\\x\\y"},
      {"\\Users\\ann", "\\Users\\ann\\x\\y"},
      {"..\\home", "..\\home\\x\\y"},
      {"a\\..\\..", "..\\x\\y"},
      {"", "x\\y"},
  };
  for (const auto& c : cases) EXPECT_EQ(joinPath(c.base, "x\\y"), c.expected) << c.base;
}

TEST(JoinPath, PlacesTheConfigurationFileUnderEveryKindOfBase) {
  const struct {
    const char* base;
    const char* expected;
  } cases[] = {
      {"C:\\Users\\ann", "C:\\Users\\ann\\.murvo\\desktop\\gateway.conf"},
      {"C:", "C:.murvo\\desktop\\gateway.conf"},
      {"C:\\", "C:\\.murvo\\desktop\\gateway.conf"},
      {"C:/", "C:\\.murvo\\desktop\\gateway.conf"},
      {"D:\\Users\\bob", "D:\\Users\\bob\\.murvo\\desktop\\gateway.conf"},
      {"\\\\srv\\home\\ann", "\\\\srv\\home\\ann\\.murvo\\desktop\\gateway.conf"},
      {"C:/Users/carl", "C:\\Users\\carl\\.murvo\\desktop\\gateway.conf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(joinPath(c.base, ".murvo\\desktop\\gateway.conf"), c.expected) << c.base;
  }
}

// At a root the separator stays, because C: without it would mean the drive's current directory. A
// bare file name lies in ".".
TEST(DirectoryPart, DropsTheLastElement) {
  EXPECT_EQ(directoryPart("C:\\v\\1.2\\claude.exe"), "C:\\v\\1.2");
  EXPECT_EQ(directoryPart("C:\\claude.exe"), "C:\\");
  EXPECT_EQ(directoryPart("\\\\srv\\share\\claude.exe"), "\\\\srv\\share\\");
  EXPECT_EQ(directoryPart("claude.exe"), ".");
}

TEST(LastElement, IsWhatFollowsTheLastSeparatorOrTheDrive) {
  const struct {
    const char* path;
    const char* last;
  } cases[] = {
      {"C:\\v\\1.2\\claude.exe", "claude.exe"},
      {"C:/v/claude.exe", "claude.exe"},
      {"C:claude.exe", "claude.exe"},
      {"claude.exe", "claude.exe"},
      {"\\\\srv\\share", "share"},
      {"C:\\v\\", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(lastElement(c.path), c.last) << c.path;
}

// The UNC form takes more than a cut: \\?\UNC\srv\share must get back the two leading backslashes
// of \\srv\share.
TEST(PlainFinalPath, StripsTheVerbatimPrefixes) {
  EXPECT_EQ(plainFinalPath("\\\\?\\C:\\v\\claude.exe"), "C:\\v\\claude.exe");
  EXPECT_EQ(plainFinalPath("\\\\?\\UNC\\srv\\share\\c.exe"), "\\\\srv\\share\\c.exe");
  EXPECT_EQ(plainFinalPath("C:\\v\\claude.exe"), "C:\\v\\claude.exe");
}

}  // namespace
}  // namespace trampoline
