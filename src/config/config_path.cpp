/*
 * Falls through the candidate variables in order and stops at the first that is not empty. An
 * unset variable is folded into the empty text, so each step needs a single test.
 */
#include "config/config_path.h"

#include "config/variables.h"
#include "paths/windows_path.h"

namespace trampoline {
namespace {

std::string valueOf(envLookup& env, std::string_view name) {
  return env.get(name).value_or(std::string());
}

std::string baseDirectory(envLookup& env) {
  std::string profile = valueOf(env, userProfileVariable);
  if (!profile.empty()) return profile;
  std::string drive = valueOf(env, homeDriveVariable);
  std::string home_path = valueOf(env, homePathVariable);
  // Both halves must be present: "C:" and "\Users\a" give "C:\Users\a", while either one alone is
  // passed over.
  if (!drive.empty() && !home_path.empty()) {
    drive += home_path;
    return drive;
  }
  return valueOf(env, homeVariable);
}

}  // namespace

std::string configPath(envLookup& env) {
  std::string explicit_path = valueOf(env, configFileVariable);
  if (!explicit_path.empty()) return explicit_path;
  const std::string base = baseDirectory(env);
  if (base.empty()) return std::string();
  return joinPath(base, configRelativePath);
}

}  // namespace trampoline
