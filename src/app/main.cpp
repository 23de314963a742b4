// The entry point: everything the program does is one run of the driver on the real system.
#include <windows.h>

#include "driver/run.h"
#include "win32/windows_platform.h"

int main() {
  trampoline::win32::windowsPlatform sys;
  // ExitProcess keeps all 32 bits of the child's status; nothing is buffered to flush.
  ExitProcess(trampoline::runTrampoline(sys));
}
