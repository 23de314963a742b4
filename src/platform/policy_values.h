#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "base/enum_table.h"

namespace trampoline {

// The policy key an administrator (group policy, a device manager) writes under
// HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER; users may read it and not write it.
inline constexpr char policyKey[] = "SOFTWARE\\Policies\\Murvo\\Desktop";

// Every policy value the programs read, as X(constant, "Name"): the one list that the
// Win32 layer queries, the rules index and the administrative template is made from
// (tools/gen_policy_template.py reads these lines).
#define TRAMPOLINE_POLICY_VALUES(X) \
  X(configFile, "ConfigFile")       \
  X(failurePolicy, "FailurePolicy") \
  X(supportText, "SupportText")

#define TRAMPOLINE_POLICY_CONSTANT(constant, name) constant,
enum class policyName : uint8_t { TRAMPOLINE_POLICY_VALUES(TRAMPOLINE_POLICY_CONSTANT) };
#undef TRAMPOLINE_POLICY_CONSTANT

// The names, by policyName.
#define TRAMPOLINE_POLICY_ENTRY(constant, name) name,
inline constexpr std::string_view policyValueNames[] = {
    TRAMPOLINE_POLICY_VALUES(TRAMPOLINE_POLICY_ENTRY)};
#undef TRAMPOLINE_POLICY_ENTRY
inline constexpr size_t policyValueCount = std::size(policyValueNames);

// Where a value was found; the machine's wins over the user's. "none": in neither key.
enum class policyScope : uint8_t { machine, user, none };
inline constexpr size_t policyScopeCount = 2;
// The key each scope reads, by policyScope.
struct policyScopeRow {
  policyScope scope;
  const char* name;
};
inline constexpr policyScopeRow policyScopes[policyScopeCount] = {
    {policyScope::machine, "HKLM"},
    {policyScope::user, "HKCU"},
};
static_assert(inEnumOrder(policyScopes, &policyScopeRow::scope));
inline const char* policyScopeName(policyScope scope) {
  return rowOf(policyScopes, scope).name;
}

// One value as the registry holds it, nothing decided.
struct registryValue {
  enum class kind : uint8_t {
    absent,          // no such value, or no such key
    text,            // REG_SZ
    expandableText,  // REG_EXPAND_SZ, not yet expanded
    other,           // any other type, or a value that could not be read
  };
  kind type = kind::absent;
  // Of a text: where its UTF-8, up to the first NUL, lies in the reading's texts.
  uint32_t at = 0;
  uint32_t length = 0;
};

// The policy values of both keys, by scope and name, their texts kept one after another.
struct policyReading {
  registryValue values[policyScopeCount][policyValueCount];
  std::string texts;

  std::string_view textOf(const registryValue& value) const {
    return std::string_view(texts.data() + value.at, value.length);
  }
  // Gives the value a text of its own kind, after the texts kept so far.
  void setText(policyScope scope, policyName name, registryValue::kind type,
               std::string_view text) {
    const size_t at = texts.size();
    texts += text;
    setEnd(values[static_cast<size_t>(scope)][static_cast<size_t>(name)], type, at);
  }
  // Gives the value the kind and the text that texts holds from at to its end.
  void setEnd(registryValue& value, registryValue::kind type, size_t at) {
    value = {type, static_cast<uint32_t>(at), static_cast<uint32_t>(texts.size() - at)};
  }
};

}  // namespace trampoline
