#include "config/refused_name.h"

#include <gtest/gtest.h>

#include <string>

#include "config/config.h"
#include "recording_sink.h"

namespace trampoline {
namespace {

enum class of { header, env };

std::string_view shownName(of kind, std::string_view value) {
  return kind == of::header ? refusedHeaderName(value) : refusedEnvName(value);
}

// Every value below holds its secret as "sk-..." or "SECRET" somewhere after the name.
bool showsSecret(std::string_view name) {
  return name.find("sk") != std::string_view::npos || name.find("SECRET") != std::string_view::npos;
}

TEST(RefusedName, IsTheRunOfNameBytesOnlyWhenItsSeparatorFollows) {
  const std::string k50(50, 'K');
  const std::string k40(40, 'K');
  const struct {
    of kind;
    std::string value;
    std::string shown;
  } cases[] = {
      // Refused well-formed names are named, blanks before the separator aside.
      {of::header, "Authorization: Bearer sk-live", "Authorization"},
      {of::header, "X-Api-Key : sk-live", "X-Api-Key"},
      {of::header, "X-Api-Key\t: sk-live", "X-Api-Key"},
      {of::header, "X-A: a\rb", "X-A"},
      {of::header, "X-Team: \xE6\x97\xA5", "X-Team"},    // a value beyond Latin-1
      {of::header, "\xC2\xA0X-Q\xC2\xA0: a\rb", "X-Q"},  // White_Space trimmed as the set trims it
      {of::header, k50 + ": v\rx", k40},
      {of::env, "PATH=C:\\secret", "PATH"},
      {of::env, "ANTHROPIC_API_KEY = sk-live", "ANTHROPIC_API_KEY"},
      {of::env, "ANTHROPIC_API_KEY\t=sk-live", "ANTHROPIC_API_KEY"},
      {of::env, "ENABLE_TOOL_SEARCH=has space", "ENABLE_TOOL_SEARCH"},
      {of::env, "ENABLE_TOOL_SEARCH=", "ENABLE_TOOL_SEARCH"},
      {of::env, "enable_tool_search=1", "enable_tool_search"},
      {of::env, k50 + "=sk-live", k40},
      {of::env, std::string("ENABLE_TOOL_SEARCH=a\0b", 22), "ENABLE_TOOL_SEARCH"},
      // An allow-listed name alone: a value forgotten, and a public name.
      {of::env, "ENABLE_TOOL_SEARCH", "ENABLE_TOOL_SEARCH"},
      // Base64 whose padding stops the run: what follows the run is "=", not ":".
      {of::header, "c2stYW50LWFwaTAzLVNFQ1JFVA==", ""},
      {of::header, "c2stYW50LWFwaTAzLVNFQ1JFVA==:x", ""},
      // A token with a remark, a blank or any other joint after the run.
      {of::header, "sk-ant-api03-SECRET # prod", ""},
      {of::header, "sk-ant-api03-SECRET", ""},
      {of::header, "Authorization Bearer sk-live-123", ""},
      {of::header, "Authorization\tBearer sk-live-123", ""},
      {of::header, "Authorization Bearer sk-live: x", ""},
      {of::header, "X-Api-Key=sk-live-api03", ""},
      {of::header, "X-Api-Key=sk:live", ""},
      {of::header, "Authorization;sk-live", ""},
      {of::header, "X-Api-Key|sk-live", ""},
      {of::header, "X-Api-Key\xEF\xBC\x9Ask-live", ""},  // U+FF1A, a look-alike colon
      {of::header, "X-Api-Key\xEF\xBC\x9Ask-live: x", ""},
      {of::header, "X-Api-Key\xC2\xA0sk-live: x", ""},  // U+00A0 inside what stands before ":"
      {of::header, "X-Api-Key\xC0\xBAsk-live", ""},     // an overlong ":"
      {of::header, "X Team: 1", ""},
      {of::header, "X-\xC3\x9Cn\xC3\xAF: 1", ""},
      {of::header, "/sk-live", ""},
      {of::header, k50 + "sk-live", ""},
      {of::header, k50 + " sk-live", ""},
      {of::header, "", ""},
      {of::header, ": value", ""},
      // The same for env, whose separator is "=".
      {of::env, "sk_live_SECRETbbbb", ""},
      {of::env, "SOME_KEY sk-live-123", ""},
      {of::env, "SOME_KEY\tsk-live-123", ""},
      {of::env, "SOME_KEY sk-live=123", ""},
      {of::env, "ANTHROPIC_API_KEY:sk-live", ""},
      {of::env, "ANTHROPIC_API_KEY:sk-live=x", ""},
      {of::env, "ANTHROPIC_API_KEY\xEF\xBC\x9Dsk-live", ""},  // U+FF1D, a look-alike equals sign
      {of::env, "ANTHROPIC_API_KEY\xC2\xA0sk-live=x", ""},
      {of::env, "KEY-sk-live", ""},
      {of::env, "KEY-sk-live=1", ""},
      {of::env, "A\x01SECRET=1", ""},
      {of::env, "\"Q\\=sk-live", ""},
      {of::env, k50 + "sk_live", ""},
      {of::env, k50 + " sk-live", ""},
      {of::env, "", ""},
      {of::env, "=sk-live", ""},
  };
  for (const auto& c : cases) {
    const std::string_view shown = shownName(c.kind, c.value);
    EXPECT_EQ(shown, c.shown) << c.value;
    EXPECT_FALSE(showsSecret(shown)) << c.value;
  }
}

// Whatever joins a name to the rest, a separator later in the line makes no name of it.
TEST(RefusedName, TheSeparatorLaterInTheLineNamesNothingBeforeIt) {
  const std::string joints[] = {" ",           "\t",       ";",
                                ",",           "\"",       "(",
                                ")",           "@",        "/",
                                "[",           "]",        "{",
                                "}",           "?",        std::string(1, '\0'),
                                "\xFF",        "\xC2\xA0", "\xEF\xBC\x9A",
                                "\xEF\xBC\x9D"};
  for (const std::string& joint : joints) {
    EXPECT_EQ(refusedHeaderName("X-Api-Key" + joint + "sk-live55abc:def"), "") << joint;
    EXPECT_EQ(refusedEnvName("ANTHROPIC_API_KEY" + joint + "c2stbGl2ZQ=="), "") << joint;
  }
  EXPECT_EQ(refusedHeaderName("X-Api-Key=sk-live:x"), "");
  EXPECT_EQ(refusedEnvName("ANTHROPIC_API_KEY:c2stbGl2ZQ=="), "");
}

// The trampoline's warning names the line by this rule and by nothing else.
TEST(RefusedName, IsWhatTheTrampolinesWarningShows) {
  config cfg;
  testing::recordingSink sink;
  cfg.parse(
      "header = c2stYW50LWFwaTAzLVNFQ1JFVA==\n"
      "header = Authorization: Bearer sk-live\n"
      "env = SOME_KEY sk-live=1\n"
      "env = ANTHROPIC_API_KEY=sk-live\n",
      sink);
  EXPECT_EQ(sink.lines,
            (std::vector<std::string>{
                "murvo-desktop-trampoline: ignoring configured header \"\" (malformed, "
                "auth-bearing, or too many)\n",
                "murvo-desktop-trampoline: ignoring configured header \"Authorization\" "
                "(malformed, auth-bearing, or too many)\n",
                "murvo-desktop-trampoline: ignoring configured env \"\" (not allowlisted, "
                "malformed, or too many)\n",
                "murvo-desktop-trampoline: ignoring configured env \"ANTHROPIC_API_KEY\" (not "
                "allowlisted, malformed, or too many)\n"}));
}

}  // namespace
}  // namespace trampoline
