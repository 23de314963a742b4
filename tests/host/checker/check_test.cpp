#include "checker/check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/findings.h"
#include "checker/output.h"

namespace trampoline::checker {
namespace {

std::string headerLines(const std::string& prefix, int count, size_t value_bytes) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += prefix + std::to_string(i) + ": " + std::string(value_bytes, 'v') + "\n";
  }
  return text;
}

std::string configured(int count, size_t value_bytes, bool closed = true) {
  std::string text = "base_url = https://gw.example/v1\n";
  if (closed) text += "failure_policy = closed\n";
  std::string lines = headerLines("header = X-Conf-", count, value_bytes);
  return text + lines;
}

// A routed run merges the lines its environment inherits before the configured ones; the
// check counts them the same way, whatever the configured lines alone would give.
TEST(CheckText, CountsInheritedHeaderLinesAsTheHandOffMergesThem) {
  const struct {
    const char* name;
    std::string text;
    std::string inherited;
    route outcome;
    uint32_t inherited_lines;
    std::vector<std::string_view> names;
  } cases[] = {
      {"none inherited", configured(2, 10), "", route::routed, 0, {"X-Conf-1", "X-Conf-2"}},
      {"inherited, short",
       configured(2, 10),
       "X-Inh: 1\r\nAuthorization: x\n",
       route::routed,
       1,
       {"X-Conf-1", "X-Conf-2"}},
      // Alone the configured lines fit in a variable; with the inherited ones they do not.
      {"too long with them, closed",
       configured(6, 4000),
       headerLines("X-Inh-", 3, 4000),
       route::refused,
       3,
       {}},
      {"too long with them, open",
       configured(6, 4000, false),
       headerLines("X-Inh-", 3, 4000),
       route::routed,
       3,
       {}},
      // Inherited lines that fill the set leave no room for a new configured name; one of
      // the same name replaces the inherited line in place.
      {"a full set",
       "base_url = https://gw.example\nheader = X-New: 1\nheader = X-Inh-7: 2\n",
       headerLines("X-Inh-", 32, 1),
       route::routed,
       32,
       {"X-Inh-7"}},
  };
  for (const auto& c : cases) {
    const report r = checkText(c.text, configChoice(), c.inherited);
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(r.inheritedHeaders, c.inherited_lines) << c.name;
    EXPECT_EQ(r.headerNames, c.names) << c.name;
  }
  // Without the inherited lines the same configured ones route.
  EXPECT_EQ(checkText(configured(6, 4000)).outcome, route::routed);
}

// What each refusal says of the inherited lines it counted.
TEST(CheckText, SaysWhichInheritedLinesItCounted) {
  const std::string too_long = configured(6, 4000);
  const report joined = checkText(too_long, configChoice(), headerLines("X-Inh-", 3, 4000));
  source from;
  from.path = "gateway.conf";
  const std::string text = textReport(from, joined, findingsOf(from, joined), 78);
  EXPECT_NE(text.find("gateway.conf:8:1: error: header \"X-Conf-6\" refused: the header lines "
                      "joined are 36095 UTF-16 characters long, more than the 32766 a Windows "
                      "variable holds (with the 3 inherited ANTHROPIC_CUSTOM_HEADERS lines of "
                      "this environment): a run refuses to start (status 78)"),
            std::string::npos)
      << text;

  const std::string full = "base_url = https://gw.example\nheader = X-New: 1\n";
  const report crowded = checkText(full, configChoice(), headerLines("X-Inh-", 32, 1));
  const std::string said = textReport(from, crowded, findingsOf(from, crowded), 1);
  EXPECT_NE(said.find("gateway.conf:2:1: error: header \"X-New\" dropped: no room for a new "
                      "name beside the 32 inherited ANTHROPIC_CUSTOM_HEADERS lines of this "
                      "environment (the trampoline keeps 32): the trampoline drops it without a "
                      "line\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("headers the child gets: 32 inherited ANTHROPIC_CUSTOM_HEADERS lines of "
                      "this environment, then none"),
            std::string::npos)
      << said;
}

// Inherited lines that join past what a variable holds by themselves, beside a file that
// admits no header line: no line is to blame, and the run goes as the trampoline takes it.
// Every length from just past the bound on, in the text and the JSON report.
TEST(CheckText, InheritedLinesTooLongByThemselvesAreToldOfTheFile) {
  source from;
  from.path = "gateway.conf";
  for (const size_t units : {size_t{32767}, size_t{40000}, size_t{65600}}) {
    // Lines of 4,000 bytes of distinct names and one of the rest, joined by line feeds:
    // units in all.
    std::string inherited;
    for (int n = 10; inherited.size() + 4001 < units; ++n) {
      inherited += "X-I" + std::to_string(n) + ": " + std::string(3995, 'v') + "\n";
    }
    inherited += "X-End: " + std::string(units - inherited.size() - 7, 'v');
    ASSERT_EQ(inherited.size(), units);
    for (const bool closed : {true, false}) {
      const std::string text = configured(0, 0, closed) + "header = Authorization: x\n";
      const report r = checkText(text, configChoice(), inherited);
      const std::string name = std::to_string(units) + (closed ? " closed" : " open");
      EXPECT_EQ(r.outcome, closed ? route::refused : route::routed) << name;
      ASSERT_TRUE(r.joinedWithoutLine) << name;
      EXPECT_EQ(r.joinedWithoutLine->joinedUnits, units) << name;
      const findingList found = findingsOf(from, r);
      const std::string said = textReport(from, r, found, closed ? 78 : 1);
      EXPECT_NE(said.find("gateway.conf: error: the header lines joined are " +
                          std::to_string(units) + " UTF-16 characters long, more than the 32766"),
                std::string::npos)
          << said;
      EXPECT_NE(said.find(closed ? "a run would: refuse to start Claude Code (status 78)"
                                 : "headers the child gets: the inherited "
                                   "ANTHROPIC_CUSTOM_HEADERS as it came: the header lines joined "
                                   "are longer than a variable holds, so it sets none"),
                std::string::npos)
          << said;
      EXPECT_NE(jsonReport(from, r, found, 1)
                    .find("\"line\":null,\"column\":null,\"offset\":null,"
                          "\"severity\":\"error\",\"code\":\"headers-"
                          "joined-too-long\""),
                std::string::npos)
          << name;
    }
  }
}

// With no line admitted anywhere, the trampoline sets nothing and the child gets the inherited
// value, rule-breaking lines and all; the check says so, and why.
TEST(CheckText, SaysWhenTheInheritedHeadersGoOverAsTheyCame) {
  const struct {
    const char* name;
    std::string text;
    std::string inherited;
    inheritedKept kept;
    const char* said;
  } cases[] = {
      {"every inherited line refused, none configured", configured(0, 0, false),
       "Authorization: Bearer x\nX Bad: 1\n", inheritedKept::noLineAdmitted,
       "headers the child gets: the inherited ANTHROPIC_CUSTOM_HEADERS as it came: none of its 2 "
       "lines is one the trampoline admits and no configured line is admitted, so it sets "
       "nothing\n"},
      {"every configured line refused too", configured(0, 0, false) + "header = X Y: 1\n",
       "Authorization: Bearer x", inheritedKept::noLineAdmitted,
       "none of its 1 line is one the trampoline admits"},
      {"one configured line admitted", configured(1, 1, false), "Authorization: Bearer x",
       inheritedKept::no, "headers the child gets: \"X-Conf-1\" (and any inherited"},
      {"one inherited line admitted", configured(0, 0, false), "Authorization: x\nX-A: 1",
       inheritedKept::no, "headers the child gets: 1 inherited ANTHROPIC_CUSTOM_HEADERS line"},
      {"too long joined, open", configured(6, 4000, false), headerLines("X-Inh-", 3, 4000),
       inheritedKept::joinTooLong, "ANTHROPIC_CUSTOM_HEADERS as it came: the header lines joined"},
      {"nothing inherited", configured(0, 0, false), "", inheritedKept::no,
       "headers the child gets: none (and any inherited"},
  };
  source from;
  from.path = "gateway.conf";
  for (const auto& c : cases) {
    const report r = checkText(c.text, configChoice(), c.inherited);
    EXPECT_EQ(r.inheritedAsItIs, c.kept) << c.name;
    const findingList found = findingsOf(from, r);
    const std::string text = textReport(from, r, found, 0);
    EXPECT_NE(text.find(c.said), std::string::npos) << c.name << "\n" << text;
    const std::string json = jsonReport(from, r, found, 0);
    const char* member = c.kept == inheritedKept::noLineAdmitted
                             ? "\"inherited_as_it_came\":\"no-line-admitted\""
                         : c.kept == inheritedKept::joinTooLong
                             ? "\"inherited_as_it_came\":\"headers-joined-too-long\""
                             : "\"inherited_as_it_came\"";
    EXPECT_EQ(json.find(member) != std::string::npos, c.kept != inheritedKept::no) << c.name << "\n"
                                                                                   << json;
  }
}

// Findings come in the order of their lines, one of the file as a whole first; what the
// gateway URL gives stands with the line it comes from.
TEST(CheckText, FindingsComeInLineOrder) {
  class lines final : public findingVisitor {
   public:
    void seen(const finding& f) override { numbers.push_back(f.line ? f.line->number : 0); }
    std::vector<uint32_t> numbers;
  };
  const struct {
    const char* text;
    std::vector<uint32_t> numbers;
  } cases[] = {
      {"header = X\nbase_url = https://gw:99999\nfoo = 1\n", {1, 2, 3}},
      {"header = X\nbase_url = https://gw/v1?x\nfoo = 1\n", {1, 2, 3}},
      {"foo = 1\nheader = X\n", {0, 1, 2}},  // no gateway url at all: the file's finding
      {"base_url = https://a\nfoo = 1\nbase_url = ftp://b\n", {2, 3, 3}},
  };
  for (const auto& c : cases) {
    const report r = checkText(c.text);
    const source from;
    lines seen;
    eachFinding(from, r, findingsOf(from, r), seen);
    EXPECT_EQ(seen.numbers, c.numbers) << c.text;
  }
}

// A file may be made of little but blank lines and comments: of those only a line with a hint
// is kept, and the lines kept still name each other by their numbers.
TEST(CheckText, KeepsTheLinesThatHaveSomethingToSay) {
  const struct {
    std::string text;
    std::vector<uint32_t> kept;
    std::vector<uint32_t> replaces;  // each kept line's replacesLine
  } cases[] = {
      {std::string(65536, '\n'), {}, {}},
      {"# a\n\n  \t\nheader = A: 1\n\n# b\nheader = A: 2\n", {4, 7}, {0, 4}},
      {"# a\rb\n\n", {1}, {0}},  // a comment with a CR no LF follows
      {"x\n\n\ny", {1, 4}, {0, 0}},
      {"\n\nbase_url = https://a\n\nbase_url = https://b\n", {3, 5}, {0, 3}},
  };
  for (const auto& c : cases) {
    const report r = checkText(c.text);
    std::vector<uint32_t> kept;
    std::vector<uint32_t> replaces;
    for (const lineReport& l : r.lines) {
      kept.push_back(l.number);
      replaces.push_back(l.replacesLine);
    }
    EXPECT_EQ(kept, c.kept) << c.text.substr(0, 60);
    EXPECT_EQ(replaces, c.replaces) << c.text.substr(0, 60);
  }
}

}  // namespace
}  // namespace trampoline::checker
