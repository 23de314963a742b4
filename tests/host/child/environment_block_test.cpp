/*
 * Checks the text that environmentBlock builds from a list of "name=value" entries. Each list goes
 * in with a fake platform that supplies the keys by which names are compared, and the block that
 * comes out is split back into entries, so the tables can state order, duplicates and the added
 * SYSTEMROOT as plain lists. The fake also counts its key calls, which bounds the work done for a
 * long list.
 */
#include "child/environment_block.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace trampoline {
namespace {

using testing::fakePlatform;
using entries = std::vector<std::u16string>;

// The block split back at its NULs; the final NUL must be there, and nothing after it.
entries entriesOf(const std::u16string& block) {
  entries out;
  EXPECT_GE(block.size(), 2u);
  EXPECT_EQ(block.substr(block.size() - 2), std::u16string(2, u'\0'));
  size_t start = 0;
  // Stops at the NUL that closes the block: for "A=1\0\0" the first entry ends at 3, start becomes
  // 4, and 4 + 1 is no longer below 5. An empty entry further in would come out as an empty string
  // and fail the comparison.
  while (start + 1 < block.size()) {
    const size_t end = block.find(u'\0', start);
    out.push_back(block.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

struct blockCase {
  const char* what;
  entries list;
  entries expected;
};

TEST(EnvironmentBlock, FollowsTheBlockRules) {
  // For a hidden entry the search for the equals sign skips the first character: "=C:=C:\one" and
  // "=c:=C:\two" share one name and the later stays, while "C:=plain" has another name. "=1" has
  // no second equals sign, hence no name, and is never taken for a duplicate.
  const blockCase cases[] = {
      {"entries keep their order",
       {u"B=2", u"a=1", u"SystemRoot=C:\\windows"},
       {u"B=2", u"a=1", u"SystemRoot=C:\\windows"}},
      {"a later duplicate wins in its own place",
       {u"Path=one", u"X=1", u"PATH=two", u"Y=2", u"SYSTEMROOT=C:\\w"},
       {u"X=1", u"PATH=two", u"Y=2", u"SYSTEMROOT=C:\\w"}},
      {"three of one name leave the last",
       {u"x=1", u"X=2", u"x=3", u"SystemRoot=s"},
       {u"x=3", u"SystemRoot=s"}},
      {"values do not take part in the name",
       {u"A=B=C", u"A=D", u"SystemRoot=s"},
       {u"A=D", u"SystemRoot=s"}},
      {"names of hidden entries run to the second equals sign",
       {u"=C:=C:\\one", u"=D:=D:\\", u"=c:=C:\\two", u"C:=plain", u"SystemRoot=s"},
       {u"=D:=D:\\", u"=c:=C:\\two", u"C:=plain", u"SystemRoot=s"}},
      {"entries without a name stay, even twice",
       {u"loose", u"loose", u"=C:", u"=1", u"=1", u"SystemRoot=s"},
       {u"loose", u"loose", u"=C:", u"=1", u"=1", u"SystemRoot=s"}},
      {"SYSTEMROOT is added last when missing", {u"A=1", u"B=2"}, {u"A=1", u"B=2", u"SYSTEMROOT="}},
      {"a SYSTEMROOT without a value is still named",
       {u"systemroot=", u"A=1"},
       {u"systemroot=", u"A=1"}},
      {"a loose SYSTEMROOT names nothing",
       {u"SYSTEMROOT", u"A=1"},
       {u"SYSTEMROOT", u"A=1", u"SYSTEMROOT="}},
      {"an empty list still names SYSTEMROOT", {}, {u"SYSTEMROOT="}},
      {"an empty entry cannot be written",
       {u"A=1", u"", u"B=2", u"SystemRoot=s"},
       {u"A=1", u"B=2", u"SystemRoot=s"}},
      {"code units beyond ASCII pass unchanged",
       {u"\u00e9=\xd800\U0001F600", u"SystemRoot=s"},
       {u"\u00e9=\xd800\U0001F600", u"SystemRoot=s"}},
  };
  for (const blockCase& c : cases) {
    fakePlatform sys;
    EXPECT_EQ(entriesOf(environmentBlock(sys, c.list)), c.expected) << c.what;
  }
}

TEST(EnvironmentBlock, CaseGoesByThePlatformsKey) {
  // The fake folds ASCII only, so names differing beyond ASCII stay apart; the Windows
  // tests check the system's own folding.
  fakePlatform sys;
  EXPECT_EQ(entriesOf(environmentBlock(sys, {u"\u00e9=1", u"\u00c9=2", u"SystemRoot=s"})),
            (entries{u"\u00e9=1", u"\u00c9=2", u"SystemRoot=s"}));
}

TEST(EnvironmentBlock, AsksForEachNameKeyOnce) {
  fakePlatform sys;
  entries list;
  for (int i = 0; i < 2000; ++i)
    list.push_back(u"NAME" + testing::toU16(std::to_string(i)) + u"=v");
  list.push_back(u"loose");
  const std::u16string block = environmentBlock(sys, list);
  // One call for each of the 2000 named entries. The loose one has no name to ask about, and
  // adding SYSTEMROOT costs no call either; the block then holds 2000 + 1 + 1 = 2002 entries.
  EXPECT_EQ(sys.nameKeyCalls, 2000u);
  EXPECT_EQ(entriesOf(block).size(), 2002u);
}

}  // namespace
}  // namespace trampoline
