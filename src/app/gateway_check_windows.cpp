// The checker's entry on Windows: the trampoline's own Win32 layer finds and reads the file.
#include "checker/program.h"
#include "win32/windows_program.h"

int main() {
  trampoline::win32::windowsProgram sys;
  return trampoline::checker::runChecker(sys, sys.arguments());
}
