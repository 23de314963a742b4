#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/enum_table.h"
#include "config/config.h"
#include "config/route.h"
#include "platform/env_lookup.h"
#include "platform/policy_values.h"

namespace trampoline {

// The most characters of SupportText a line shows.
inline constexpr size_t supportTextCharacters = 200;

// Why a policy value that is present does not count.
enum class policyProblem : uint8_t {
  none,        // first, so that a value-initialised problem is none
  notText,     // a type other than REG_SZ or REG_EXPAND_SZ, longer than is read, or unreadable
  empty,       // ConfigFile, after expansion
  relative,    // ConfigFile, after expansion
  notAPolicy,  // FailurePolicy other than closed or open
};
// In words, by policyProblem.
struct policyProblemRow {
  policyProblem problem;
  const char* text;
};
inline constexpr policyProblemRow policyProblems[] = {
    {policyProblem::none, ""},
    {policyProblem::notText, "not readable as text"},
    {policyProblem::empty, "it is empty"},
    {policyProblem::relative, "not an absolute path"},
    {policyProblem::notAPolicy, "neither closed nor open"},
};
static_assert(inEnumOrder(policyProblems, &policyProblemRow::problem));
inline const char* policyProblemText(policyProblem problem) {
  return rowOf(policyProblems, problem).text;
}

// What the environment and the policy values decide together before any file is read:
// where gateway.conf is, whether the policy closes the run, and the support line.
struct configChoice {
  std::string location;         // empty when none could be found
  bool byPolicy = false;        // the location is the ConfigFile value's
  bool closedByPolicy = false;  // FailurePolicy is closed
  std::string supportText;      // sanitised; empty when there is none
  // Of each value, by policyName: the scope it came from (none when absent), and why it does
  // not count. Every value starts absent and without a problem, however long the list.
#define TRAMPOLINE_POLICY_ABSENT(constant, name) policyScope::none,
  policyScope from[policyValueCount] = {TRAMPOLINE_POLICY_VALUES(TRAMPOLINE_POLICY_ABSENT)};
#undef TRAMPOLINE_POLICY_ABSENT
  policyProblem problem[policyValueCount] = {};

  policyProblem problemOf(policyName name) const {
    return problem[static_cast<size_t>(name)];
  }
  bool inEffect(size_t name) const {
    return from[name] != policyScope::none && problem[name] == policyProblem::none;
  }
};

// The location and the failure policy of a run, from the environment and the policy values
// together. Of each value the machine's counts when it is present, even when it is unusable.
// - ConfigFile, an absolute path once a REG_EXPAND_SZ value is expanded by env, is the
//   location, in place of MURVO_DESKTOP_CONF and the profile; any other value is ignored.
// - FailurePolicy "closed" or "open", in any letter case and trimmed, closes the run or not.
// - SupportText is kept as sanitisedSupportText gives it.
// Without policy values this is configPath and nothing else.
configChoice chooseConfig(envLookup& env, const policyReading& policy);

// The route of a run with this choice, once its configuration is cfg (the empty record when
// it was not read): as routeFor, and refused wherever the policy is closed and the run is not
// routed, or a ConfigFile value is ignored: the location the run fell back to is one the user
// sets.
route routeUnder(const configChoice& choice, const config& cfg);

// Why a run under this choice whose configuration is cfg is not routed, in the trampoline's
// own words: an ignored ConfigFile under a closed policy, the error that kept the file from
// being read (loadError, nothing when it was read), or what the file lacks.
std::string_view whyNotRouted(const configChoice& choice, const std::string* loadError,
                              const config& cfg);

// The text without control characters, formatting characters (the bidirectional ones among
// them) or anything else a message may not show as it is; other blanks become spaces. Cut to
// its first supportTextCharacters characters.
std::string sanitisedSupportText(std::string_view text);

}  // namespace trampoline
