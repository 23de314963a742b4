// What this build is: the version, the build identifier and the identification marker. The
// numbers below are the one place they are written down; the version resource and the
// diagnostics report both take it from here, so this header must stay readable by the
// resource compiler as well as by C++.
#pragma once

#define TRAMPOLINE_BUILD_MAJOR 2
#define TRAMPOLINE_BUILD_MINOR 0
#define TRAMPOLINE_BUILD_PATCH 5

#define TRAMPOLINE_TEXT_OF(tokens) #tokens
#define TRAMPOLINE_TEXT(tokens) TRAMPOLINE_TEXT_OF(tokens)
// The project's version, "2.0.5": every program and the npm package carry it, and the version
// resource names it as the product's.
#define TRAMPOLINE_VERSION \
  TRAMPOLINE_TEXT(TRAMPOLINE_BUILD_MAJOR.TRAMPOLINE_BUILD_MINOR.TRAMPOLINE_BUILD_PATCH)
// The build identifier the diagnostics report and the version resource's file version give.
// A release is built from its version's numbers, so the two read alike.
#define TRAMPOLINE_BUILD_ID TRAMPOLINE_VERSION

#ifdef __cplusplus
#include <string>
#include <string_view>

namespace trampoline {

inline constexpr char projectVersion[] = TRAMPOLINE_VERSION;
inline constexpr char buildId[] = TRAMPOLINE_BUILD_ID;

// What every program's --version prints: "<program> <version> (build <build>)" and a line end.
std::string versionLine(std::string_view program);

// Tools find the trampoline by this text, so the executable holds it exactly once, as
// plain single-byte characters. It is defined out of line so that no use can make a
// second copy of it.
extern const char identificationMarker[43];

}  // namespace trampoline
#endif
