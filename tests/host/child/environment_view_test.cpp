/*
 * Checks environmentView, which reads and changes an environment list by name and then writes it
 * out as a block, and the helpers for the separate steps. Names are matched by the platform's key,
 * so letter case does not matter, and the later of several variants is the one that is read,
 * changed and written. The helper tests pass keys and listings in directly, without a platform,
 * which shows each rule apart from the folding of names.
 */
#include "child/environment_view.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace trampoline {
namespace {

using testing::fakePlatform;
using entries = std::vector<std::u16string>;

using namespace std::string_literals;

// The block split back at its NULs; the final NUL must be there, and nothing after it.
entries entriesOf(const std::u16string& block) {
  entries out;
  EXPECT_GE(block.size(), 2u);
  EXPECT_EQ(block.substr(block.size() - 2), std::u16string(2, u'\0'));
  size_t start = 0;
  // The closing NUL is not an entry of its own: with "A=1\0B=2\0\0" the starts are 0, 4 and 8, and
  // 8 + 1 equals the size, so the loop ends with two entries.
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
    // The view is built and written without a change between, so these rows show what construction
    // and block() do by themselves.
    EXPECT_EQ(entriesOf(environmentView(sys, c.list).block()), c.expected) << c.what;
  }
}

TEST(EnvironmentBlock, CaseGoesByThePlatformsKey) {
  // The fake folds ASCII only, so names differing beyond ASCII stay apart; the Windows
  // tests check the system's own folding.
  fakePlatform sys;
  // Both entries stay because the fake gives them different keys; a platform that folds the two
  // letters together would leave only the second.
  EXPECT_EQ(entriesOf(environmentView(sys, {u"\u00e9=1", u"\u00c9=2", u"SystemRoot=s"}).block()),
            (entries{u"\u00e9=1", u"\u00c9=2", u"SystemRoot=s"}));
}

TEST(EnvironmentBlock, AsksForEachNameKeyOnce) {
  fakePlatform sys;
  entries list;
  for (int i = 0; i < 2000; ++i)
    list.push_back(u"NAME" + testing::toU16(std::to_string(i)) + u"=v");
  list.push_back(u"loose");
  const std::u16string block = environmentView(sys, list).block();
  // The count covers building the view and writing its block together. A second request for the
  // keys while writing would double it to 4000, and asking for the loose entry would make it 2001.
  EXPECT_EQ(sys.nameKeyCalls, 2000u);
  EXPECT_EQ(entriesOf(block).size(), 2002u);
}

TEST(EnvironmentView, ReadsTheEntryTheBlockKeeps) {
  const struct {
    const char* what;
    entries list;
    const char* name;
    std::optional<std::string> value;
  } cases[] = {
      {"one entry", {u"A=1"}, "A", "1"},
      {"any letter case", {u"Path=C:\\bin"}, "PATH", "C:\\bin"},
      {"the later of two variants", {u"X=first", u"Y=0", u"x=second"}, "X", "second"},
      {"the later even when empty", {u"X=first", u"x="}, "x", ""},
      {"an empty value is set", {u"X="}, "X", ""},
      {"a value holding =", {u"X=a=b"}, "X", "a=b"},
      {"a hidden name", {u"=C:=C:\\w", u"C:=no"}, "=C:", "C:\\w"},
      {"not set", {u"XY=1", u"X"}, "X", std::nullopt},
      {"an entry without a name is none", {u"X", u"=X"}, "X", std::nullopt},
      {"an unpaired surrogate reads as U+FFFD", {u"X=a\xD800"}, "X", "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    fakePlatform sys;
    environmentView env(sys, c.list);
    // get has to agree with the block about which variant counts: for X=first and x=second it
    // gives "second". A missing name gives nullopt, which differs from the empty string of an
    // entry such as "X=".
    EXPECT_EQ(env.get(c.name), c.value) << c.what;
  }
}

TEST(EnvironmentView, AChangeLeavesOneEntryOfTheNameOrNone) {
  const struct {
    const char* what;
    entries list;
    std::optional<std::string> value;  // nothing: unset
    entries after;
  } cases[] = {
      {"set a new name last", {u"A=1"}, "v", {u"A=1", u"X_Y=v"}},
      {"set in the place of the only entry", {u"x_y=old", u"A=1"}, "v", {u"X_Y=v", u"A=1"}},
      {"set in the place of the last variant, the others gone",
       {u"X_Y=1", u"A=1", u"x_y=2", u"B=2", u"X_y=3", u"C=3"},
       "v",
       {u"A=1", u"B=2", u"X_Y=v", u"C=3"}},
      {"set beside a name that only begins alike",
       {u"X_YZ=1", u"X_=2"},
       "",
       {u"X_YZ=1", u"X_=2", u"X_Y="}},
      {"unset every variant", {u"X_Y=1", u"A=1", u"x_y=2"}, std::nullopt, {u"A=1"}},
      {"unset what is not there", {u"A=1", u"X_Y"}, std::nullopt, {u"A=1", u"X_Y"}},
  };
  for (const auto& c : cases) {
    fakePlatform sys;
    environmentView env(sys, c.list);
    // Tests whether a value is there, not whether it is empty: the row with "" sets an empty value
    // and expects "X_Y=", while only nullopt unsets.
    if (c.value) {
      EXPECT_EQ(env.set("X_Y", *c.value), std::nullopt) << c.what;
    } else {
      env.unset("X_Y");
    }
    // After a set, the entry is spelled as the caller wrote the name, whatever the old spelling,
    // and stands where the last variant stood: of X_Y, x_y and X_y the third gives its place,
    // between B=2 and C=3.
    EXPECT_EQ(env.entries(), c.after) << c.what;
    // Reads back in another letter case than the one used for the change. After an unset both
    // sides are nullopt, even where a loose "X_Y" is still in the list.
    EXPECT_EQ(env.get("x_y"), c.value) << c.what;
  }
}

TEST(EnvironmentView, RefusesWhatNoEntryCanHoldAndChangesNothing) {
  using namespace std::string_literals;
  // Shows that the limit counts UTF-16 units. Each character is four bytes in UTF-8 and a
  // surrogate pair in UTF-16, so 16384 of them are 65536 bytes but 32768 units, and the message
  // must give the latter.
  std::string astral;
  for (int i = 0; i < 16384; ++i) astral += "\xF0\x9F\x98\x80";  // 32,768 UTF-16 units
  const struct {
    std::string name, value, message;
  } cases[] = {
      {"X", std::string(32767, 'v'),
       "the value is 32767 UTF-16 characters long; Windows holds at most 32766"},
      {"X", astral, "the value is 32768 UTF-16 characters long; Windows holds at most 32766"},
      {"X", "cut\0here"s, "a name or value that holds a NUL character cannot be stored"},
      {"X\0Y"s, "v", "a name or value that holds a NUL character cannot be stored"},
      {"", "v", "an environment name must not be empty or hold \"=\""},
      {"X=Y", "v", "an environment name must not be empty or hold \"=\""},
  };
  for (const auto& c : cases) {
    fakePlatform sys;
    // Starts with two variants so that a refused set could do harm in two ways, by writing the new
    // value or by dropping the old one.
    environmentView env(sys, {u"X=old", u"x=older"});
    const maybeError failure = env.set(c.name, c.value);
    ASSERT_TRUE(failure.has_value()) << c.message;
    EXPECT_EQ(failure->message, c.message);
    // "X=old" is missing because the later variant replaces it in the view anyway, not because of
    // the failed set; the value that counted before is still there.
    EXPECT_EQ(env.entries(), (entries{u"x=older"})) << c.message;
  }
  fakePlatform sys;
  environmentView env(sys, {});
  EXPECT_EQ(env.set("X", std::string(32766, 'v')), std::nullopt);  // the longest that fits
}

// The two lists run in parallel: keys[i] is the key of listing[i]. Earlier duplicates become empty
// strings and are not erased, so the positions still match the keys afterwards. An empty key means
// an entry without a name, which is never a duplicate, as the two "loose" entries show.
TEST(KeepLaterEntryOfEachName, EmptiesEveryEarlierEntryOfAKey) {
  const struct {
    const char* what;
    entries listing;
    entries keys;
    entries expected;
  } cases[] = {
      {"distinct keys stay", {u"B=2", u"a=1"}, {u"B", u"A"}, {u"B=2", u"a=1"}},
      {"the later of two wins in its own place",
       {u"Path=one", u"X=1", u"PATH=two"},
       {u"PATH", u"X", u"PATH"},
       {u"", u"X=1", u"PATH=two"}},
      {"three of one key leave the last",
       {u"x=1", u"X=2", u"x=3"},
       {u"X", u"X", u"X"},
       {u"", u"", u"x=3"}},
      {"entries without a name stay, even twice",
       {u"loose", u"loose", u"=1"},
       {u"", u"", u""},
       {u"loose", u"loose", u"=1"}},
      {"keys decide, not the entries",
       {u"\u00e9=1", u"\u00c9=2"},
       {u"\u00c9", u"\u00c9"},
       {u"", u"\u00c9=2"}},
      {"nothing to keep", {}, {}, {}},
  };
  for (const auto& c : cases) {
    // The function edits the listing in place, so it gets a copy of the constant row.
    entries listing = c.listing;
    keepLaterEntryOfEachName(listing, c.keys);
    EXPECT_EQ(listing, c.expected) << c.what;
  }
}

// Looks at keys, not at entries, so the name is expected in the upper-case form in which the keys
// hold it. The empty result means that there is nothing to add.
TEST(SystemRootWhenMissing, AddsAnEmptyEntryOnlyWhenNoKeyIsSystemRoot) {
  const struct {
    const char* what;
    entries keys;
    std::u16string_view expected;
  } cases[] = {
      {"present", {u"A", u"SYSTEMROOT"}, u""},
      {"missing", {u"A", u"B"}, u"SYSTEMROOT="},
      {"an empty listing", {}, u"SYSTEMROOT="},
      {"an entry without a name names nothing", {u""}, u"SYSTEMROOT="},
      {"keys are compared whole", {u"SYSTEMROOTX", u"SYSTEMROO"}, u"SYSTEMROOT="},
  };
  for (const auto& c : cases) EXPECT_EQ(systemRootWhenMissing(c.keys), c.expected) << c.what;
}

// The expected texts need the s suffix: it keeps the length of the literal, where a conversion
// from a plain pointer would stop at the first NUL. Each entry brings its own NUL and the block
// one more, so "A=1" ends in two, and a block without entries is a single NUL.
TEST(EnvironmentBlock, EndsEachEntryAndTheBlockWithANul) {
  const struct {
    const char* what;
    entries listing;
    std::u16string_view added;
    std::u16string expected;
  } cases[] = {
      {"entries in their order", {u"B=2", u"a=1"}, u"", u"B=2\0a=1\0\0"s},
      {"the added entry last", {u"A=1"}, u"SYSTEMROOT=", u"A=1\0SYSTEMROOT=\0\0"s},
      {"nothing at all", {}, u"", u"\0"s},
      {"only the added entry", {}, u"SYSTEMROOT=", u"SYSTEMROOT=\0\0"s},
      {"code units beyond ASCII unchanged",
       {u"\u00e9=\xd800\U0001F600"},
       u"",
       u"\u00e9=\xd800\U0001F600\0\0"s},
  };
  for (const auto& c : cases) EXPECT_EQ(environmentBlock(c.listing, c.added), c.expected) << c.what;
}

}  // namespace
}  // namespace trampoline
