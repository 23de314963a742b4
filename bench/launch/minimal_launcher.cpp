// The floor the trampoline is measured against: a pass-through launcher that starts
// claude.vendor.exe in the current directory with its own command line and standard
// handles, waits, and exits with the child's code. Nothing else.
#include <windows.h>

int main() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(L"claude.vendor.exe", GetCommandLineW(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &child))
    ExitProcess(72);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 72;
  GetExitCodeProcess(child.hProcess, &code);
  ExitProcess(code);
}
