/*
 * Tests the parsing of configuration text into a config record, along with the refusals reported
 * on the way. parseText runs one text through a new record and a recording sink and returns both,
 * so a test can compare what was kept with what was reported. The setEnv tests work on a record
 * directly, as some depend on what it already holds. The last tests pass an observer in place of
 * the sink and check what it is told about the lines.
 */
#include "config/config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_sink.h"

namespace trampoline {
namespace {

using testing::recordingSink;

struct parsed {
  config record;
  std::vector<std::string> reports;
};

parsed parseText(std::string_view text) {
  parsed out;
  recordingSink sink;
  out.record.parse(text, sink);
  out.reports = sink.lines;
  return out;
}

// The quotation marks are part of the argument. The report gives the name but not the value, and
// has one wording for the different reasons.
std::string envReport(std::string_view quoted) {
  return "murvo-desktop-trampoline: ignoring configured env " + std::string(quoted) +
         " (not allowlisted, malformed, or too many)\n";
}

std::string headerReport(std::string_view quoted) {
  return "murvo-desktop-trampoline: ignoring configured header " + std::string(quoted) +
         " (malformed, auth-bearing, or too many)\n";
}

// Other bytes that often count as blank stay: line feed, form feed, vertical tab, NUL and the
// two-byte no-break space of UTF-8.
TEST(Trim, RemovesOnlySpaceTabAndCarriageReturnAtTheEnds) {
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"", ""},
      {" \t\r", ""},
      {" \t a b \r\r", "a b"},
      {"\r\na\n", "\na\n"},
      {"\fa\v", "\fa\v"},
      {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
      {std::string("\0a\0", 3), std::string("\0a\0", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.input), c.expected) << c.input;
}

TEST(SetEnv, AdmitsOnlyAllowListedPlainAssignmentsAndSaysWhyNot) {
  using enum envFaultKind;
  // Positions count from the start of the untrimmed assignment. ENABLE_TOOL_SEARCH is 18 bytes, so
  // the value starts at 19: with the value "1 2" the blank is at 20, and a value of 257 bytes goes
  // wrong at 19 + 256, the first byte past the limit. Only the first equals sign splits, so a=b is
  // a whole value and a leading equals sign gives an empty name.
  const struct {
    std::string assignment;
    envFaultKind fault;
    size_t position;  // of the byte at fault, in the assignment
    const char* key;
    const char* val;
  } cases[] = {
      {"ENABLE_TOOL_SEARCH=true", none, 0, "ENABLE_TOOL_SEARCH", "true"},
      {" \tENABLE_TOOL_SEARCH \t= \t1 \r", none, 0, "ENABLE_TOOL_SEARCH", "1"},
      {"ENABLE_TOOL_SEARCH=a=b", none, 0, "ENABLE_TOOL_SEARCH", "a=b"},
      {"CLAUDE_CODE_AUTO_COMPACT_WINDOW=\xC3\xA9t\xC3\xA9", none, 0,
       "CLAUDE_CODE_AUTO_COMPACT_WINDOW", "\xC3\xA9t\xC3\xA9"},
      {"enable_tool_search=1", nameNotAllowed, 0, "", ""},
      {"ENABLE_TOOL_SEARCH=1 2", forbiddenByte, 20, "", ""},
      {"ENABLE_TOOL_SEARCH=  ok\\", forbiddenByte, 23, "", ""},  // counted past the trimmed blanks
      {std::string("ENABLE_TOOL_SEARCH=a\0b", 22), forbiddenByte, 20, "", ""},
      {"ENABLE_TOOL_SEARCH=" + std::string(257, 'v'), valueTooLong, 19 + 256, "", ""},
      {"ENABLE_TOOL_SEARCH=", valueEmpty, 0, "", ""},
      {"ENABLE_TOOL_SEARCH= \t", valueEmpty, 0, "", ""},
      {"ENABLE_TOOL_SEARCH", noEquals, 0, "", ""},
      {"ANTHROPIC_API_KEY:sk-ant", noEquals, 0, "", ""},
      {"=ENABLE_TOOL_SEARCH=1", nameNotAllowed, 0, "", ""},
      {" =1", nameNotAllowed, 0, "", ""},
      {"PATH=C:", nameNotAllowed, 0, "", ""},
  };
  for (const auto& c : cases) {
    config record;
    const envAnswer answer = record.setEnv(c.assignment);
    const envAssignmentFault fault = answer.fault;
    EXPECT_EQ(answer.what, c.fault == none ? admission::appended : admission::refused);
    // An overlong value has a position as well, but only a forbidden byte counts as located.
    EXPECT_EQ(fault.located, c.fault == forbiddenByte) << c.assignment;
    EXPECT_EQ(fault.kind, c.fault) << c.assignment;
    EXPECT_EQ(fault.position, c.position) << c.assignment;
    if (!fault.refused()) {
      ASSERT_EQ(record.env.size(), 1u) << c.assignment;
      EXPECT_EQ(record.env[0].key, c.key);
      EXPECT_EQ(record.env[0].val, c.val);
    } else {
      EXPECT_TRUE(record.env.empty()) << c.assignment;
    }
  }
}

TEST(SetEnv, ReplacesInPlaceAndRefusalLeavesTheListAsItWas) {
  // One record takes the offers in order, as each answer depends on those before it. The refused
  // offer names a variable already held, to show that a bad value neither changes nor removes the
  // old one. The last offer repeats a value and still counts as a replacement.
  config record;
  const struct {
    std::string_view assignment;
    admission what;
    size_t slot;
  } offers[] = {
      {"ENABLE_TOOL_SEARCH=1", admission::appended, 0},
      {"CLAUDE_CODE_DISABLE_1M_CONTEXT=1", admission::appended, 1},
      {"ENABLE_TOOL_SEARCH=2", admission::replaced, 0},
      {"ENABLE_TOOL_SEARCH=bad value", admission::refused, 0},
      {"CLAUDE_CODE_DISABLE_1M_CONTEXT=1", admission::replaced, 1},
  };
  for (const auto& offer : offers) {
    const envAnswer answer = record.setEnv(offer.assignment);
    EXPECT_EQ(answer.what, offer.what) << offer.assignment;
    EXPECT_EQ(answer.slot, offer.slot) << offer.assignment;
  }
  ASSERT_EQ(record.env.size(), 2u);
  EXPECT_EQ(record.env[0].key, "ENABLE_TOOL_SEARCH");
  EXPECT_EQ(record.env[0].val, "2");
  EXPECT_EQ(record.env[1].key, "CLAUDE_CODE_DISABLE_1M_CONTEXT");
  EXPECT_EQ(record.env[1].val, "1");
}

TEST(SetEnv, RefusesANewNameWhenTheListIsFull) {
  config record;
  // Entries are pushed straight into the list, past setEnv and its allow list, so the limit is
  // reached however few names are allowed.
  for (size_t i = 0; i < maxEnvVars; ++i) {
    record.env.push_back(envVar{"HELD" + std::to_string(i), "v"});
  }
  // Gives one held entry an allowed name, so that the full list has something to replace.
  record.env[3].key = "ENABLE_TOOL_SEARCH";
  EXPECT_EQ(record.setEnv("CLAUDE_CODE_DISABLE_1M_CONTEXT=1").fault.kind, envFaultKind::tooMany);
  EXPECT_FALSE(record.setEnv("ENABLE_TOOL_SEARCH=new").refused());  // a replacement still fits
  ASSERT_EQ(record.env.size(), maxEnvVars);
  EXPECT_EQ(record.env[3].val, "new");
}

TEST(Parse, FillsEveryFieldFromItsKey) {
  // Only the first equals sign ends the key. The value X-Q: a=b keeps its own, and an env line
  // needs a second one to part name from value.
  parsed p = parseText(
      "base_url = https://gw.example/v1\n"
      "header = X-Team: blue\n"
      " \theader\t=X-Q: a=b \n"
      "env = ENABLE_TOOL_SEARCH=true\n"
      "failure_policy = closed\n");
  EXPECT_EQ(p.record.baseURL, "https://gw.example/v1");
  EXPECT_EQ(p.record.headers.lines, (std::vector<std::string>{"X-Team: blue", "X-Q: a=b"}));
  EXPECT_EQ(p.record.headers.dropped, 0);
  ASSERT_EQ(p.record.env.size(), 1u);
  EXPECT_EQ(p.record.env[0].key, "ENABLE_TOOL_SEARCH");
  EXPECT_EQ(p.record.env[0].val, "true");
  EXPECT_TRUE(p.record.failClosed);
  EXPECT_TRUE(p.reports.empty());
}

TEST(Parse, CrLfLineEndsParseLikeLf) {
  const std::string lf =
      "base_url = https://x\nheader = X-A: 1\nenv = ENABLE_TOOL_SEARCH=1\nenv = PATH=1\n"
      "failure_policy = Closed\n";
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  parsed a = parseText(lf);
  parsed b = parseText(crlf);
  EXPECT_EQ(b.record.baseURL, a.record.baseURL);
  EXPECT_EQ(b.record.headers.lines, a.record.headers.lines);
  ASSERT_EQ(b.record.env.size(), 1u);
  EXPECT_EQ(b.record.env[0].val, "1");
  EXPECT_EQ(b.record.failClosed, a.record.failClosed);
  // Equality alone is not enough, as two records that both missed the policy would agree as well.
  EXPECT_TRUE(b.record.failClosed);
  EXPECT_EQ(b.reports, a.reports);
  EXPECT_EQ(b.reports, std::vector<std::string>{envReport("\"PATH\"")});
}

TEST(Parse, SkipsSilentlyWhatItCannotUse) {
  // Keys match byte for byte, so a capital letter, a form feed or a no-break space makes an
  // unknown key. Unlike a refused header or env value, such a line gives no report.
  const char* texts[] = {
      "",
      "\n\n \t\r\n",
      "# base_url = https://x",
      "  \t# base_url = https://x",
      "base_url https://x",
      "= https://x",
      "=",
      "BASE_URL = https://x",
      "Base_url = https://x",
      "Header = X-A: 1",
      "ENV = ENABLE_TOOL_SEARCH=1",
      "\fbase_url = https://x",
      "base\xC2\xA0url = https://x",
      "unknown = 1",
  };
  for (const char* text : texts) {
    parsed p = parseText(text);
    EXPECT_EQ(p.record.baseURL, "") << text;
    EXPECT_TRUE(p.record.headers.lines.empty()) << text;
    EXPECT_EQ(p.record.headers.dropped, 0) << text;
    EXPECT_TRUE(p.record.env.empty()) << text;
    EXPECT_FALSE(p.record.failClosed) << text;
    EXPECT_TRUE(p.reports.empty()) << text;
  }
}

TEST(Parse, TheLastBaseURLWinsCutTo1024Bytes) {
  const std::string long_url = "https://" + std::string(1992, 'a');
  // An empty value replaces too, and so clears an earlier URL. Quotes and a # after the value are
  // kept as part of it, and a CR is trimmed at the end but not inside. The long URL has 8 + 1992 =
  // 2000 bytes, of which the first 1024 stay.
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"base_url = https://one\nbase_url = https://two", "https://two"},
      {"base_url = https://one\nbase_url =", ""},
      {"base_url = https://one\nbase_url = \t \r\n", ""},
      {"base_url = " + long_url, long_url.substr(0, 1024)},
      {"base_url = https://x # gateway", "https://x # gateway"},
      {"base_url = \"https://x\"", "\"https://x\""},
      {"base_url = https://x\ry\r", "https://x\ry"},
      {"base_url = a=b=c", "a=b=c"},
  };
  for (const auto& c : cases) EXPECT_EQ(parseText(c.text).record.baseURL, c.expected) << c.text;
}

TEST(Parse, FailurePolicyIsClosedUnderCaseFolding) {
  // Each policy line sets the flag anew, so anything other than closed, even an empty value, turns
  // an earlier closed off. Values are folded for case, unlike keys, but a trailing comment or
  // no-break space is part of the value and spoils the match.
  const struct {
    const char* text;
    bool closed;
  } cases[] = {
      {"failure_policy = closed", true},
      {"failure_policy = CLOSED", true},
      {"failure_policy = Closed\r", true},
      {"failure_policy = clo\xC5\xBF"
       "ed",
       true},  // U+017F LONG S folds to "s"
      {"failure_policy = closed # refuse", false},
      {"failure_policy = closed\xC2\xA0", false},
      {"failure_policy = closedd", false},
      {"failure_policy = open", false},
      {"failure_policy =", false},
      {"failure_policy = closed\nfailure_policy = open", false},
      {"failure_policy = open\nfailure_policy = cLoSeD", true},
      {"failure_policy = closed\nfailure_policy =", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parseText(c.text).record.failClosed, c.closed) << c.text;
}

TEST(Parse, HeaderLinesGoThroughTheHeaderSet) {
  parsed p = parseText(
      "header = X-A: 1\n"
      "header = x-a: 2\n"  // replaces, not reported
      "header = X-B:\n"
      "header = X-C: #not a comment\n");
  // Names match without regard to case, and the later line takes the place of the earlier one with
  // its own spelling, so x-a stands first. A # inside a line starts no comment.
  EXPECT_EQ(p.record.headers.lines,
            (std::vector<std::string>{"x-a: 2", "X-B:", "X-C: #not a comment"}));
  EXPECT_TRUE(p.reports.empty());

  std::string many;
  // H0 to H33 are 34 different names for 32 places, so the last two are dropped and reported. The
  // three headers above do not count, as parseText starts a new record.
  for (int i = 0; i < 34; ++i) many += "header = H" + std::to_string(i) + ": v\n";
  p = parseText(many);
  EXPECT_EQ(p.record.headers.lines.size(), 32u);
  EXPECT_EQ(p.record.headers.dropped, 2);
  EXPECT_EQ(p.reports,
            (std::vector<std::string>{headerReport("\"H32\""), headerReport("\"H33\"")}));
}

TEST(Parse, SkipsOneLeadingByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  // Left in, the three bytes of the mark would become part of the key, and the base_url line would
  // be passed over without a report.
  parsed p = parseText(bom + "base_url = https://gw.example\nfailure_policy = closed\n");
  EXPECT_EQ(p.record.baseURL, "https://gw.example");
  EXPECT_TRUE(p.record.failClosed);
  // Only one, and only at the very start: anywhere else it is a byte of the key.
  EXPECT_EQ(parseText(bom + bom + "base_url = https://gw.example").record.baseURL, "");
  EXPECT_EQ(parseText(" " + bom + "base_url = https://gw.example").record.baseURL, "");
  EXPECT_EQ(parseText("# x\n" + bom + "base_url = https://gw.example").record.baseURL, "");
}

TEST(Parse, HeaderLinesTheChildCannotSendAreRefusedByNameAndTheRestStillWork) {
  // A malformed name is reported as an empty string, while a bad value is reported under its good
  // name. Both X-Team and X-Latin hold UTF-8, but only the characters of X-Latin lie within
  // Latin-1, and only that line passes. The NUL is added as a string of length 1 because it would
  // end a literal early.
  parsed p = parseText(
      "header = X-Ok: 1\n"
      "header = X Team: 1\n"
      "header = X-\xC3\x9Cn\xC3\xAF: 1\n"
      "header = X-Team: \xE6\x97\xA5\xE6\x9C\xAC\n"
      "header = X-Nul: a" +
      std::string(1, '\0') +
      "b\n"
      "header = X-Latin: Gr\xC3\xBC\xC3\x9F"
      "e\n");
  EXPECT_EQ(p.record.headers.lines, (std::vector<std::string>{"X-Ok: 1",
                                                              "X-Latin: Gr\xC3\xBC\xC3\x9F"
                                                              "e"}));
  EXPECT_EQ(p.record.headers.dropped, 4);
  EXPECT_EQ(p.reports,
            (std::vector<std::string>{headerReport("\"\""), headerReport("\"\""),
                                      headerReport("\"X-Team\""), headerReport("\"X-Nul\"")}));
}

TEST(Parse, ReportsInFileOrderAndOnlyRefusals) {
  parsed p = parseText(
      "env = A=1\n"
      "header = X-Ok: 1\n"
      "header = Authorization: x\n"
      "env = ENABLE_TOOL_SEARCH=1\n"
      "env = B=\n");
  // Header and env refusals arrive in one sequence, in the order of the lines; grouped by kind
  // they would come as A, B, Authorization.
  EXPECT_EQ(p.reports,
            (std::vector<std::string>{envReport("\"A\""), headerReport("\"Authorization\""),
                                      envReport("\"B\"")}));
  // Only headers are counted here: three lines were refused, but two of them were env lines.
  EXPECT_EQ(p.record.headers.dropped, 1);
  EXPECT_EQ(p.record.env.size(), 1u);
}

}  // namespace
}  // namespace trampoline

// The observed parse is the parse: the same record, every line told once, in order, with
// what the parser made of it.
namespace trampoline {
namespace {

class nullSink final : public messageSink {
 public:
  void writeLine(std::string_view) override {}
};

// Holds its own copies of the key and value, because the parsed text may be a temporary that is
// gone once parse returns.
struct toldLine {
  size_t number;
  lineKind kind;
  std::string key;
  std::string value;
  bool refused;
};

class recorder final : public lineObserver {
 public:
  void seen(const configLine& line, const config&) override {
    told.push_back({line.number, line.kind, std::string(line.key), std::string(line.value),
                    line.headerResult.refused() || line.envResult.refused()});
  }
  std::vector<toldLine> told;
};

TEST(ObservedParse, TellsEveryLineAndFillsTheSameRecord) {
  // The first line has a byte order mark before its #, the third ends in CR LF and the last has no
  // line end; all ten must still be told.
  const std::string text =
      "\xEF\xBB\xBF# team\n"
      "\n"
      "base_url = https://x\r\n"
      "header = X-A: 1\n"
      "header = Authorization: b\n"
      "env = ENABLE_TOOL_SEARCH=1\n"
      "env = PATH=1\n"
      "failure_policy = closed\n"
      "Base_URL = https://y\n"
      "no separator";
  // Entry i belongs to line i + 1. The two lines marked true are refused but still told, under the
  // kind their key gives them.
  const std::vector<std::pair<lineKind, bool>> expected = {
      {lineKind::comment, false},  {lineKind::blank, false},         {lineKind::baseURL, false},
      {lineKind::header, false},   {lineKind::header, true},         {lineKind::env, false},
      {lineKind::env, true},       {lineKind::failurePolicy, false}, {lineKind::unknownKey, false},
      {lineKind::noEquals, false},
  };
  config plain;
  nullSink sink;
  plain.parse(text, sink);
  config observed;
  recorder lines;
  observed.parse(text, lines);

  EXPECT_EQ(observed.baseURL, plain.baseURL);
  EXPECT_EQ(observed.headers.lines, plain.headers.lines);
  EXPECT_EQ(observed.headers.dropped, plain.headers.dropped);
  EXPECT_EQ(observed.failClosed, plain.failClosed);
  ASSERT_EQ(observed.env.size(), plain.env.size());
  ASSERT_EQ(lines.told.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(lines.told[i].number, i + 1);
    EXPECT_EQ(lines.told[i].kind, expected[i].first) << i;
    EXPECT_EQ(lines.told[i].refused, expected[i].second) << i;
  }
  EXPECT_EQ(lines.told[2].key, "base_url");
  EXPECT_EQ(lines.told[2].value, "https://x");
  // An unknown key is passed on as written, so an observer can show the spelling that did not
  // match.
  EXPECT_EQ(lines.told[8].key, "Base_URL");
}

// configKeys, which the checker names keys by, are exactly the keys the parser acts on, each
// making the line its entry says.
TEST(ObservedParse, ConfigKeysAreThoseTheParserKnows) {
  for (const configKey& key : configKeys) {
    config record;
    recorder lines;
    // The kind follows from the key alone: x has no equals sign and so is no env assignment, yet
    // its line must still be told as env.
    record.parse(std::string(key.name) + " = x", lines);
    ASSERT_EQ(lines.told.size(), 1u);
    EXPECT_EQ(lines.told[0].kind, key.kind) << key.name;
  }
  config record;
  recorder lines;
  // The loop shows only that the listed keys are acted on. This tries one other name, which must
  // be told as unknown.
  record.parse("proxy = x", lines);
  EXPECT_EQ(lines.told[0].kind, lineKind::unknownKey);
}

}  // namespace
}  // namespace trampoline
