// The floor the trampoline is measured against: a pass-through launcher that starts the
// claude.vendor.exe beside it with its own command line and standard handles, waits, and
// exits with the child's code. Nothing else. Like any launcher in a version directory it
// names the child by its full path, since it is not started from that directory. Built
// twice: on the C runtime, as a launcher usually is, and without it (WITHOUT_C_RUNTIME),
// entered as the trampoline is and importing KERNEL32 alone.
#include <windows.h>

#ifdef WITHOUT_C_RUNTIME
extern "C" [[noreturn]] void launcherEntry() {
#else
int main() {
#endif
  wchar_t program[MAX_PATH + 32];
  DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) ExitProcess(72);
  while (length > 0 && program[length - 1] != L'\\') --length;
  lstrcpyW(program + length, L"claude.vendor.exe");

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(program, GetCommandLineW(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &child))
    ExitProcess(72);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 72;
  GetExitCodeProcess(child.hProcess, &code);
  ExitProcess(code);
}
