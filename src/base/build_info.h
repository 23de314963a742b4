// What this build is: the build identifier and the identification marker. The numbers
// below are the one place the identifier is written down; the version resource and the
// diagnostics report both take it from here, so this header must stay readable by the
// resource compiler as well as by C++.
#pragma once

#define TRAMPOLINE_BUILD_MAJOR 2
#define TRAMPOLINE_BUILD_MINOR 0
#define TRAMPOLINE_BUILD_PATCH 5

#define TRAMPOLINE_TEXT_OF(tokens) #tokens
#define TRAMPOLINE_TEXT(tokens) TRAMPOLINE_TEXT_OF(tokens)
// "2.0.5"
#define TRAMPOLINE_BUILD_ID \
  TRAMPOLINE_TEXT(TRAMPOLINE_BUILD_MAJOR.TRAMPOLINE_BUILD_MINOR.TRAMPOLINE_BUILD_PATCH)

#ifdef __cplusplus
namespace trampoline {

inline constexpr char buildId[] = TRAMPOLINE_BUILD_ID;

// Tools find the trampoline by this text, so the executable holds it exactly once, as
// plain single-byte characters. It is defined out of line so that no use can make a
// second copy of it.
extern const char identificationMarker[43];

}  // namespace trampoline
#endif
