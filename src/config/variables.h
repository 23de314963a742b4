#pragma once

#include <cstddef>
#include <string_view>

namespace trampoline {

// A variable's name, held as its characters: a use reads as a view of them, so the program
// keeps no record of pointer and length beside each name.
template <size_t size>
struct variableName {
  char text[size];
  constexpr variableName(const char (&name)[size]) {
    for (size_t i = 0; i < size; ++i) text[i] = name[i];
  }
  constexpr operator std::string_view() const { return std::string_view(text, size - 1); }
};

// Every environment variable the program reads or prepares, each written once, as
// X(constant, "NAME"). The Windows tests keep each of them out of the runs they start, and
// scripts/demo.sh reads the names from these lines, so a new variable is one line here.
#define TRAMPOLINE_VARIABLES(X)                                     \
  /* where gateway.conf is */                                       \
  X(configFileVariable, "MURVO_DESKTOP_CONF")                       \
  X(userProfileVariable, "USERPROFILE")                             \
  X(homeDriveVariable, "HOMEDRIVE")                                 \
  X(homePathVariable, "HOMEPATH")                                   \
  X(homeVariable, "HOME")                                           \
  /* where the installer looks for version directories */           \
  X(versionsVariable, "MURVO_DESKTOP_VERSIONS")                     \
  X(appDataVariable, "APPDATA")                                     \
  X(localAppDataVariable, "LOCALAPPDATA")                           \
  /* who runs the installer, as its report names them */            \
  X(userNameVariable, "USERNAME")                                   \
  X(userDomainVariable, "USERDOMAIN")                               \
  /* the diagnostics switch, and what the report shows */           \
  X(diagnosticsVariable, "CLAUDE_DESKTOP_ENV_DIAGNOSTICS")          \
  X(oauthTokenVariable, "CLAUDE_CODE_OAUTH_TOKEN")                  \
  /* what a routed run prepares for Claude Code */                  \
  X(baseURLVariable, "ANTHROPIC_BASE_URL")                          \
  X(customHeadersVariable, "ANTHROPIC_CUSTOM_HEADERS")              \
  X(firstPartyVariable, "_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL") \
  X(toolSearchVariable, "ENABLE_TOOL_SEARCH")                       \
  X(autoCompactWindowVariable, "CLAUDE_CODE_AUTO_COMPACT_WINDOW")   \
  X(disable1MContextVariable, "CLAUDE_CODE_DISABLE_1M_CONTEXT")

#define TRAMPOLINE_VARIABLE_CONSTANT(constant, name) inline constexpr variableName constant{name};
TRAMPOLINE_VARIABLES(TRAMPOLINE_VARIABLE_CONSTANT)
#undef TRAMPOLINE_VARIABLE_CONSTANT

#define TRAMPOLINE_VARIABLE_ENTRY(constant, name) constant,
inline constexpr std::string_view everyVariable[] = {
    TRAMPOLINE_VARIABLES(TRAMPOLINE_VARIABLE_ENTRY)};
#undef TRAMPOLINE_VARIABLE_ENTRY

}  // namespace trampoline
