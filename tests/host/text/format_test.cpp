/*
 * Checks the small placeholder formatter, whose arguments carry their own kind, and the warning
 * writer, which sends each message to a sink that the tests can read back.
 */
#include "text/format.h"

#include <gtest/gtest.h>

#include <climits>

#include "recording_sink.h"
#include "text/warn.h"

namespace trampoline {
namespace {

TEST(FormatMessage, FillsEachPlaceholder) {
  EXPECT_EQ(formatMessage("a %s b", {"x"}), "a x b");
  EXPECT_EQ(formatMessage("%d|%d|%d", {0, -42, int64_t{INT64_MIN}}), "0|-42|-9223372036854775808");
  EXPECT_EQ(formatMessage("%d", {uint32_t{0xFFFFFFFF}}), "4294967295");
  EXPECT_EQ(formatMessage("failed: %v", {error{"boom"}}), "failed: boom");
  EXPECT_EQ(formatMessage("100%% of %%USERPROFILE%%", {}), "100% of %USERPROFILE%");
  EXPECT_EQ(formatMessage("trailing %", {}), "trailing %");
}

TEST(FormatMessage, QuotesTextWithEscapes) {
  // The lone byte \xc3 is not valid UTF-8 and is escaped, while the % inside the argument is
  // copied as it is: text put in is not searched for placeholders.
  EXPECT_EQ(formatMessage("ignoring configured header %q (x)", {"X-\xc3\n\"%"}),
            R"(ignoring configured header "X-\xc3\n\"%" (x))");
  EXPECT_EQ(formatMessage("%q|%q", {"", std::string_view("a\0b", 3)}), R"(""|"a\x00b")");
}

TEST(FormatMessage, AMissingOrMismatchedArgumentIsMarkedNotRead) {
  EXPECT_EQ(formatMessage("%s and %s", {"one"}), "one and %!s");
  EXPECT_EQ(formatMessage("%d", {"text"}), "%!d");
  // The first %q has an argument of the wrong kind, the second has none; both get the same mark.
  EXPECT_EQ(formatMessage("%q %q", {7}), "%!q %!q");
}

using testing::recordingSink;

TEST(Warnf, WritesPrefixMessageAndLineFeedInOneRequest) {
  recordingSink sink;
  warnf(sink, "could not set %s: %v", "NAME", error{"denied"});
  warnf(sink, "no arguments");
  ASSERT_EQ(sink.lines.size(), 2u);
  EXPECT_EQ(sink.lines[0], "murvo-desktop-trampoline: could not set NAME: denied\n");
  EXPECT_EQ(sink.lines[1], "murvo-desktop-trampoline: no arguments\n");
}

}  // namespace
}  // namespace trampoline
