// The repair program's entry on Windows: a GUI-subsystem program that opens no window, so a
// start at logon shows nothing; it carries the trampoline as the installer does.
#include "repair/program.h"
#include "win32/install_files.h"
#include "win32/watch_system.h"
#include "win32/windows_program.h"

// The resource id under which the build stores the release trampoline.
constexpr int trampolineResource = 1;

int main() {
  trampoline::win32::windowsProgram sys;
  trampoline::win32::windowsInstallFiles changes;
  trampoline::win32::windowsWatchSystem watch;
  return trampoline::repair::runRepair(
      sys, changes, trampoline::win32::programResource(trampolineResource), watch, sys.arguments());
}
