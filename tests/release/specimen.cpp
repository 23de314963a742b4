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
extern const char ballast[90000] = {1};
#endif
#ifdef SPECIMEN_BUILD_PATH
// As a file name that a compiler had kept, an assertion's say.
const char* volatile buildPath = SPECIMEN_BUILD_PATH "/src/app/main.cpp";
#endif

#ifdef SPECIMEN_EXCEPTIONS
// Compiled with exceptions and linked with libstdc++, as a program that throws would be.
[[gnu::noinline]] int thrower(int value) {
  if (value > 1) throw value;
  return value;
}
#endif
#ifdef SPECIMEN_MSVCRT
#include <cstdlib>
#endif

// Entered as the product is, without the C runtime's start-up.
extern "C" [[noreturn]] void specimenEntry() {
  // Read at run time, so that nothing below is folded away.
  [[maybe_unused]] const int argc = GetCommandLineW()[0] == L'"';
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
#ifdef SPECIMEN_SECOND_KERNEL32
  // Not in the program's own kernel32 import library: MinGW's brings it, under a second entry.
  answer += static_cast<int>(GetTickCount());
#endif
#ifdef SPECIMEN_EXCEPTIONS
  try {
    answer += thrower(argc);
  } catch (int thrown) {
    answer += thrown;
  }
#endif
#ifdef SPECIMEN_MSVCRT
  answer += std::getenv("PATH") != nullptr;
#endif
  ExitProcess(static_cast<UINT>(answer));
}
