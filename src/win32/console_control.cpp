#include "win32/console_control.h"

#include "win32/windows_platform.h"

namespace trampoline::win32 {

// Ctrl+C and Ctrl+Break reach the child too, which decides for itself; the trampoline only
// goes on waiting. Closing the console, logoff and shutdown keep the default handling.
BOOL WINAPI onConsoleControl(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

// A handler rather than ignoring the events outright: that setting would be inherited by
// the child and keep Ctrl+C from reaching it. The handler stays until the process ends.
void windowsPlatform::ignoreConsoleInterrupts() {
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

}  // namespace trampoline::win32
