#include "config/env_allowlist.h"

#include <gtest/gtest.h>

#include <string>

namespace trampoline {
namespace {

TEST(EnvAllowed, MatchesTheTableExactly) {
  for (std::string_view name : envAllowlist) EXPECT_TRUE(envAllowed(name)) << name;
  const char* refused[] = {
      "",    "enable_tool_search", "ENABLE_TOOL_SEARCH ", "ENABLE_TOOL", "ENABLE_TOOL_SEARCHX",
      "PATH"};
  for (const char* name : refused) EXPECT_FALSE(envAllowed(name)) << name;
}

// The value's rule, as an assignment of an allowed name offers it.
TEST(EnvAssignmentFaultOf, AllowsValuesOfOneTo256PlainBytes) {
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
  for (const auto& c : cases) {
    EXPECT_EQ(!envAssignmentFaultOf("ENABLE_TOOL_SEARCH=" + c.value).refused(), c.valid) << c.value;
  }
}

}  // namespace
}  // namespace trampoline
