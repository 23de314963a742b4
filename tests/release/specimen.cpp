// A small program that keeps every promise of the release binary, or breaks exactly one of
// them as its build asks, so that the release check can be seen to refuse each break. The
// marker comes from the build information, kept in the binary as the product keeps it.
#include <windows.h>

#include "base/build_info.h"

#ifdef SPECIMEN_SECOND_MARKER
// Writable, so that it can never be merged with the constant copy.
char secondMarker[] = "MURVO-CLAUDE-TRAMPOLINE::do-not-remove::v1";
#endif
#ifdef SPECIMEN_OVERSIZE
extern const char ballast[70000] = {1};
#endif
#ifdef SPECIMEN_BUILD_PATH
// As a file name that a compiler had kept, an assertion's say.
const char* volatile buildPath = SPECIMEN_BUILD_PATH "/src/app/main.cpp";
#endif

int main([[maybe_unused]] int argc, char**) {
  int answer = 0;
#ifdef SPECIMEN_SECOND_MARKER
  answer += secondMarker[argc];
#endif
#ifdef SPECIMEN_OVERSIZE
  answer += ballast[argc];
#endif
#ifdef SPECIMEN_BUILD_PATH
  answer += buildPath[argc];
#endif
#ifdef SPECIMEN_EXTRA_DLL
  answer += MessageBeep(MB_OK);
#endif
  return answer;
}
