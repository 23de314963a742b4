// The installer's entry on Windows: the trampoline it puts in place travels inside it as a
// resource, so that it is one file to copy.
#include "installer/program.h"
#include "win32/install_files.h"
#include "win32/windows_program.h"

// The resource id under which installer.rc stores the release trampoline.
constexpr int trampolineResource = 1;

int main() {
  trampoline::win32::windowsProgram sys;
  trampoline::win32::windowsInstallFiles changes;
  return trampoline::installer::runInstaller(
      sys, changes, trampoline::win32::programResource(trampolineResource), sys.arguments());
}
