#include "driver/self_start.h"

#include <gtest/gtest.h>

namespace trampoline {
namespace {

// Two paths are one file when the system gives them one identity, as it does to the two
// names of a hard link and to a symbolic link and its target; an identity the system does not
// give, or gives every file alike (index 0), tells nothing.
TEST(SameFile, IsOneKnownIdentity) {
  constexpr fileIdentity file{0x1234ABCD, 7, 42};
  const struct {
    const char* name;
    std::optional<fileIdentity> a, b;
    bool same;
  } cases[] = {
      {"one identity", file, file, true},
      {"another volume", file, fileIdentity{0x1234ABCE, 7, 42}, false},
      {"another index, its high half", file, fileIdentity{0x1234ABCD, 8, 42}, false},
      {"another index, its low half", file, fileIdentity{0x1234ABCD, 7, 43}, false},
      {"one of them unknown", file, std::nullopt, false},
      {"the other unknown", std::nullopt, file, false},
      {"both unknown", std::nullopt, std::nullopt, false},
      {"the zero identity twice", fileIdentity{}, fileIdentity{}, false},
      {"index 0 twice on one volume", fileIdentity{5, 0, 0}, fileIdentity{5, 0, 0}, false},
      {"an index of its high half alone", fileIdentity{5, 1, 0}, fileIdentity{5, 1, 0}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(sameFile(c.a, c.b), c.same) << c.name;
}

}  // namespace
}  // namespace trampoline
