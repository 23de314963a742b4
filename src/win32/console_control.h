#pragma once

#include <windows.h>

namespace trampoline::win32 {

// The console control handler installed while the child runs: TRUE (handled) for Ctrl+C and
// Ctrl+Break, FALSE for every other event, which then gets the system's default handling.
BOOL WINAPI onConsoleControl(DWORD event);

}  // namespace trampoline::win32
