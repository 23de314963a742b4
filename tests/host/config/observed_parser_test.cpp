#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"

// The observed parse is the parse: the same record, every line told once, in order, with
// what the parser made of it.
namespace trampoline {
namespace {

class nullSink final : public messageSink {
 public:
  void writeLine(std::string_view) override {}
};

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
  EXPECT_EQ(lines.told[8].key, "Base_URL");
}

// configKeys, which the checker names keys by, are exactly the keys the parser acts on.
TEST(ObservedParse, ConfigKeysAreThoseTheParserKnows) {
  for (std::string_view key : configKeys) {
    config record;
    recorder lines;
    record.parse(std::string(key) + " = x", lines);
    ASSERT_EQ(lines.told.size(), 1u);
    EXPECT_NE(lines.told[0].kind, lineKind::unknownKey) << key;
  }
  config record;
  recorder lines;
  record.parse("proxy = x", lines);
  EXPECT_EQ(lines.told[0].kind, lineKind::unknownKey);
}

}  // namespace
}  // namespace trampoline
