// The entry point: everything the program does is one run of the driver on the real system.
// It is the process's own entry, without the C runtime's start-up, which nothing here needs.
#include <windows.h>

#include "driver/run.h"
#include "win32/windows_platform.h"

extern "C" [[noreturn]] void trampolineEntry() {
  trampoline::win32::windowsPlatform sys;
  // ExitProcess keeps all 32 bits of the child's status; nothing is buffered to flush.
  ExitProcess(trampoline::runTrampoline(sys));
}
