// The do-nothing child of the launch benchmark: it exits at once, or, given "--hold",
// stays a moment so that the processes above it can be measured while they run.
#include <windows.h>

#include <cwchar>

int main() {
  if (std::wcsstr(GetCommandLineW(), L"--hold")) Sleep(400);
  return 0;
}
