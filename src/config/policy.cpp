#include "config/policy.h"

#include "config/config_path.h"
#include "config/expand_references.h"
#include "text/fold_equal.h"
#include "text/properties.h"
#include "text/utf8.h"

namespace trampoline {
namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// A path that names the same file whatever the current directory and drive: a drive letter,
// its colon and a separator, or two separators (a share, or a \\?\ or \\.\ path).
bool isAbsolutePath(std::string_view path) {
  if (path.size() < 3) return false;
  if (isSeparator(path[0]) && isSeparator(path[1])) return true;
  const char letter = static_cast<char>(path[0] | 0x20);
  return letter >= 'a' && letter <= 'z' && path[1] == ':' && isSeparator(path[2]);
}

}  // namespace

configChoice chooseConfig(envLookup& env, const policyReading& policy) {
  configChoice choice;
  // Of each name, the text that counts: the machine's value when it is present, so the
  // user's is looked at first and then overridden. Nothing when it is absent or no text.
  const registryValue* counted[policyValueCount] = {};
  for (size_t name = 0; name < policyValueCount; ++name) {
    for (size_t scope = policyScopeCount; scope-- > 0;) {
      const registryValue& value = policy.values[scope][name];
      if (value.type == registryValue::kind::absent) continue;
      counted[name] = &value;
      choice.from[name] = static_cast<policyScope>(scope);
    }
    if (counted[name] && counted[name]->type == registryValue::kind::other) {
      counted[name] = nullptr;
      choice.problem[name] = policyProblem::notText;
    }
  }

  if (const registryValue* file = counted[static_cast<size_t>(policyName::configFile)]) {
    const std::string_view path = policy.textOf(*file);
    if (file->type == registryValue::kind::expandableText) {
      choice.location = expandEnvironmentReferences(path, env);
    } else {
      choice.location.assign(path.data(), path.size());
    }
    if (isAbsolutePath(choice.location)) {
      choice.byPolicy = true;
    } else {
      choice.problem[static_cast<size_t>(policyName::configFile)] =
          choice.location.empty() ? policyProblem::empty : policyProblem::relative;
    }
  }
  if (!choice.byPolicy) choice.location = configPath(env);

  if (const registryValue* failure = counted[static_cast<size_t>(policyName::failurePolicy)]) {
    const std::string_view value = trim(policy.textOf(*failure));
    choice.closedByPolicy = foldEqual(value, "closed");
    if (!choice.closedByPolicy && !foldEqual(value, "open")) {
      choice.problem[static_cast<size_t>(policyName::failurePolicy)] = policyProblem::notAPolicy;
    }
  }

  if (const registryValue* support = counted[static_cast<size_t>(policyName::supportText)]) {
    choice.supportText = sanitisedSupportText(policy.textOf(*support));
  }
  return choice;
}

route routeUnder(const configChoice& choice, const config& cfg) {
  if (!choice.closedByPolicy) return routeFor(cfg);
  if (choice.problemOf(policyName::configFile) != policyProblem::none) return route::refused;
  return routeFor(cfg) == route::routed ? route::routed : route::refused;
}

std::string_view whyNotRouted(const configChoice& choice, const std::string* loadError,
                              const config& cfg) {
  // Under a closed policy an ignored ConfigFile refuses whatever the file it fell back to.
  if (choice.closedByPolicy && choice.problemOf(policyName::configFile) != policyProblem::none) {
    return "the ConfigFile policy is ignored";
  }
  if (loadError) return *loadError;
  return cfg.baseURL.empty() ? noGatewayURL : refusedGatewayURL;
}

std::string sanitisedSupportText(std::string_view text) {
  std::string kept;
  size_t characters = 0;
  for (size_t at = 0; at < text.size() && characters < supportTextCharacters;) {
    const utf8Char c = decodeUtf8(text, at);
    // Control characters (line breaks among them) go, other blanks read as spaces; so do
    // formatting characters, the bidirectional ones among them, which could make the line
    // read otherwise than it is.
    const char* shown = nullptr;
    size_t length = c.length;
    if (c.valid && isPrintable(c.codepoint)) {
      shown = text.data() + at;
    } else if (c.codepoint > 0x9F && isWhiteSpace(c.codepoint)) {
      shown = " ";
      length = 1;
    }
    at += c.length;
    if (shown == nullptr) continue;
    kept.append(shown, length);
    ++characters;
  }
  return kept;
}

}  // namespace trampoline
