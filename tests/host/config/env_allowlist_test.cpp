#include "config/env_allowlist.h"

#include <gtest/gtest.h>

#include <string>

#include "config/config.h"

namespace trampoline {
namespace {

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

TEST(EnvAllowed, MatchesTheTableExactly) {
  for (std::string_view name : envAllowlist) EXPECT_TRUE(envAllowed(name)) << name;
  const char* refused[] = {
      "",    "enable_tool_search", "ENABLE_TOOL_SEARCH ", "ENABLE_TOOL", "ENABLE_TOOL_SEARCHX",
      "PATH"};
  for (const char* name : refused) EXPECT_FALSE(envAllowed(name)) << name;
}

TEST(ValidEnvValue, AllowsOneTo256PlainBytes) {
  const struct {
    std::string value;
    bool valid;
  } cases[] = {
      {"1", true},
      {std::string(256, 'v'), true},
      {std::string(257, 'v'), false},
      {"", false},
      {"a\"b", false},
      {"a'b", false},
      {"a\\b", false},
      {"a\tb", false},
      {"a b", false},
      {"a\x7F", false},
      {std::string("a\0", 2), false},
      {"\x1F", false},
      {"caf\xC3\xA9=x:y/z", true},
      {"\xFF\x80", true},
  };
  for (const auto& c : cases) EXPECT_EQ(validEnvValue(c.value), c.valid) << c.value;
}

TEST(SetEnv, AdmitsOnlyAllowListedPlainAssignmentsAndSaysWhyNot) {
  using enum envFaultKind;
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
    const envAssignmentFault fault = record.setEnv(c.assignment);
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
  config record;
  ASSERT_FALSE(record.setEnv("ENABLE_TOOL_SEARCH=1").refused());
  ASSERT_FALSE(record.setEnv("CLAUDE_CODE_DISABLE_1M_CONTEXT=1").refused());
  ASSERT_FALSE(record.setEnv("ENABLE_TOOL_SEARCH=2").refused());
  EXPECT_TRUE(record.setEnv("ENABLE_TOOL_SEARCH=bad value").refused());
  ASSERT_EQ(record.env.size(), 2u);
  EXPECT_EQ(record.env[0].key, "ENABLE_TOOL_SEARCH");
  EXPECT_EQ(record.env[0].val, "2");
  EXPECT_EQ(record.env[1].key, "CLAUDE_CODE_DISABLE_1M_CONTEXT");
  EXPECT_EQ(record.env[1].val, "1");
}

TEST(SetEnv, RefusesANewNameWhenTheListIsFull) {
  config record;
  for (size_t i = 0; i < maxEnvVars; ++i) {
    record.env.push_back(envVar{"HELD" + std::to_string(i), "v"});
  }
  record.env[3].key = "ENABLE_TOOL_SEARCH";
  EXPECT_EQ(record.setEnv("CLAUDE_CODE_DISABLE_1M_CONTEXT=1").kind, envFaultKind::tooMany);
  EXPECT_FALSE(record.setEnv("ENABLE_TOOL_SEARCH=new").refused());  // a replacement still fits
  ASSERT_EQ(record.env.size(), maxEnvVars);
  EXPECT_EQ(record.env[3].val, "new");
}

}  // namespace
}  // namespace trampoline
