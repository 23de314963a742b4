// The policy rule built against a copy of its list grown by one value, the way a new value is
// added: whatever values a reading holds, every value it lacks stays absent and none is in
// effect, and the new one counts from the key it is in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/policy.h"

namespace trampoline {
namespace {

// Compiles only against the grown copy, never against the list as it stands.
constexpr policyName grown = policyName::grownValue;
static_assert(static_cast<size_t>(grown) + 1 == policyValueCount);

class noEnvironment final : public envLookup {
 public:
  std::optional<std::string> get(std::string_view) override { return std::nullopt; }
};

struct reading {
  std::string name;
  policyReading values;
  policyScope scope = policyScope::none;  // of the one value it holds, if any
  size_t present = policyValueCount;      // that value, by policyName
};

std::vector<reading> everyReading() {
  std::vector<reading> readings(1);
  readings[0].name = "no value";
  for (size_t name = 0; name < policyValueCount; ++name) {
    for (const policyScope scope : {policyScope::machine, policyScope::user}) {
      reading one;
      one.name = std::string(policyValueNames[name]) + " from " + policyScopeName(scope);
      one.values.setText(scope, static_cast<policyName>(name), registryValue::kind::text,
                         "C:\\policy\\gateway.conf");
      one.scope = scope;
      one.present = name;
      readings.push_back(std::move(one));
    }
  }
  return readings;
}

TEST(GrownPolicyList, NoAbsentValueIsInEffectAndTheNewOneCountsFromItsKey) {
  for (const reading& r : everyReading()) {
    noEnvironment env;
    const configChoice choice = chooseConfig(env, r.values);
    for (size_t name = 0; name < policyValueCount; ++name) {
      if (name == r.present) {
        EXPECT_EQ(choice.from[name], r.scope) << r.name;
        continue;
      }
      EXPECT_EQ(choice.from[name], policyScope::none) << r.name << ": " << policyValueNames[name];
      EXPECT_EQ(choice.problem[name], policyProblem::none)
          << r.name << ": " << policyValueNames[name];
      EXPECT_FALSE(choice.inEffect(name)) << r.name << ": " << policyValueNames[name];
    }
  }
}

}  // namespace
}  // namespace trampoline
