#include "config/expand_references.h"

#include <gtest/gtest.h>

#include <map>

namespace trampoline {
namespace {

class fakeEnv final : public envLookup {
 public:
  explicit fakeEnv(std::map<std::string, std::string, std::less<>> vars) : vars_(std::move(vars)) {}
  std::optional<std::string> get(std::string_view name) override {
    auto found = vars_.find(name);
    if (found == vars_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::map<std::string, std::string, std::less<>> vars_;
};

TEST(ExpandEnvironmentReferences, ReadsAsWindowsExpandsAnExpandableString) {
  fakeEnv env({{"APPDATA", "C:\\Users\\ann\\AppData\\Roaming"},
               {"EMPTY", ""},
               {"LOOP", "%APPDATA%"},
               {"PCT", "50%"},
               {"A B", "spaced"}});
  const struct {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"%APPDATA%\\Claude\\claude-code", "C:\\Users\\ann\\AppData\\Roaming\\Claude\\claude-code"},
      {"%APPDATA%%APPDATA%", "C:\\Users\\ann\\AppData\\RoamingC:\\Users\\ann\\AppData\\Roaming"},
      {"x%EMPTY%y", "xy"},
      // Not set: kept whole, and the scan resumes after its closing sign.
      {"%NOPE%\\x", "%NOPE%\\x"},
      {"%NOPE%APPDATA%", "%NOPE%APPDATA%"},
      {"%%APPDATA%", "%%APPDATA%"},
      {"%%", "%%"},
      {"100%", "100%"},
      {"%APPDATA", "%APPDATA"},
      {"a%b", "a%b"},
      // A value is not expanded again, and a sign in it does not pair with the text's.
      {"%LOOP%", "%APPDATA%"},
      {"%PCT%APPDATA%", "50%APPDATA%"},
      {"%A B%", "spaced"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expandEnvironmentReferences(c.text, env), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace trampoline
