// Acts on the console of another process, as a user at that console would:
//   console_signal PID ctrl-c|ctrl-break|close
// It attaches to the console of PID, then sends Ctrl+C or Ctrl+Break to every process on
// it, or closes its window. It must be started without a console of its own
// (DETACHED_PROCESS). Exit status: 0 done; otherwise the step that failed times 1000 plus
// the system's error code (at most 999): 1 bad arguments, 2 AttachConsole,
// 3 GenerateConsoleCtrlEvent, 4 no console window to close, 5 the window is a pseudo
// console's (a terminal hosts the console; its window takes no close message),
// 6 PostMessageW.
#include <windows.h>

#include <cwchar>

namespace {

// The helper shares the console it signals; it must not be ended by its own signal.
BOOL WINAPI survive(DWORD) {
  return TRUE;
}

int failed(int step) {
  const DWORD code = GetLastError();
  return step * 1000 + static_cast<int>(code < 999 ? code : 999);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 1000;
  const DWORD pid = wcstoul(argv[1], nullptr, 10);
  const bool close = wcscmp(argv[2], L"close") == 0;
  const bool ctrl_c = wcscmp(argv[2], L"ctrl-c") == 0;
  if (!close && !ctrl_c && wcscmp(argv[2], L"ctrl-break") != 0) return 1000;

  FreeConsole();
  if (!AttachConsole(pid)) return failed(2);
  SetConsoleCtrlHandler(survive, TRUE);
  if (!close) {
    // Ctrl+C cannot be aimed at one process group: group 0 is every process on the console.
    if (!GenerateConsoleCtrlEvent(ctrl_c ? CTRL_C_EVENT : CTRL_BREAK_EVENT, 0)) return failed(3);
    return 0;
  }
  const HWND window = GetConsoleWindow();
  if (window == nullptr) return failed(4);
  wchar_t kind[64] = L"";
  GetClassNameW(window, kind, 64);
  if (wcscmp(kind, L"PseudoConsoleWindow") == 0) return 5000;
  // Detach first: the close event then reaches the processes under test, not this one.
  FreeConsole();
  if (!PostMessageW(window, WM_CLOSE, 0, 0)) return failed(6);
  return 0;
}
