/*
 * Runs environmentView on the real windowsPlatform, so names are compared and text is converted as
 * Windows does it. Entries go in as UTF-16 "NAME=value", are read and changed as UTF-8, and come
 * out through entries().
 */
#include "child/environment_view.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "win32/windows_platform.h"

// The view over the system's own conversions and name comparison.
namespace trampoline::win32 {
namespace {

using entries = std::vector<std::u16string>;

TEST(EnvironmentView, ValuesRoundTripThroughTheSystemsConversions) {
  const std::string cases[] = {
      "plain",
      "a=b=c",
      "Z\xC3\xBCrich \xE2\x98\x83 \xF0\x9F\x98\x80",
      "line one\nline two",
      std::string(32766, 'w'),  // the longest value Windows holds
  };
  windowsPlatform sys;
  environmentView env(sys, {});
  for (const std::string& value : cases) {
    SCOPED_TRACE(value.size());
    // One view serves all rows, so each set must replace the value before it; the count stays 1.
    ASSERT_EQ(env.set("TRAMPOLINE_VIEW_TEST", value), std::nullopt);
    EXPECT_EQ(env.get("trampoline_view_test"), std::optional<std::string>(value));
    EXPECT_EQ(env.entries().size(), 1u);
  }
}

TEST(EnvironmentView, NamesCompareAsTheSystemUpperCasesThem) {
  windowsPlatform sys;
  // U+00E4 and U+00C4 are one name to the system, and so are U+0101 and U+0100.
  environmentView env(sys, {u"X\u00E4=1", u"Y\u0101=1", u"x\u00C4=2", u"y\u0100=2", u"Z=3"});
  // Two entries carry this name, and the later one wins.
  EXPECT_EQ(env.get("X\xC3\x84"), std::optional<std::string>("2"));
  // Setting or unsetting a name deals with all its variants: both Y entries become one, and both X
  // entries go.
  ASSERT_EQ(env.set("Y\xC4\x81", "new"), std::nullopt);
  env.unset("x\xC3\xA4");
  EXPECT_EQ(env.entries(), (entries{u"Y\u0101=new", u"Z=3"}));
}

TEST(EnvironmentView, AnUnpairedSurrogateReadsAsTheReplacementCharacter) {
  windowsPlatform sys;
  // The literal is split because "b" would otherwise be read as another hex digit of the escape.
  environmentView env(sys, {u"X=a\xDC00"
                            u"b"});
  EXPECT_EQ(env.get("X"), std::optional<std::string>("a\xEF\xBF\xBD"
                                                     "b"));
}

TEST(EnvironmentView, AValueTooLongCountsInUtf16) {
  windowsPlatform sys;
  environmentView env(sys, {u"X=old"});
  std::string astral;
  // 16384 characters of two units each make 32768 units, though 65536 bytes; the message must give
  // the count in units.
  for (int i = 0; i < 16384; ++i) astral += "\xF0\x9F\x98\x80";
  const maybeError failure = env.set("X", astral);
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->message.find("32768"), std::string::npos) << failure->message;
  // A refused set leaves the old value in place.
  EXPECT_EQ(env.get("X"), std::optional<std::string>("old"));
}

}  // namespace
}  // namespace trampoline::win32
