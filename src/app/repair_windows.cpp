// The repair program's entry on Windows: a GUI-subsystem program that opens no window, so a
// start at logon shows nothing; it carries the trampoline as the installer does.
#include <windows.h>

#include "child/command_line.h"
#include "child/environment_view.h"
#include "repair/program.h"
#include "win32/install_files.h"
#include "win32/standard_stream.h"
#include "win32/watch_system.h"
#include "win32/windows_platform.h"

namespace {

using namespace trampoline;

// The resource id under which the build stores the release trampoline.
constexpr int trampolineResource = 1;

class windowsRepair final : public installer::installerSystem {
 public:
  std::optional<std::string> getEnv(std::string_view name) override { return env_.get(name); }
  configFileSystem& configFiles() override { return sys_.configFiles(); }
  installFileSystem& installFiles() override { return files_; }
  std::string_view trampoline() override { return win32::programResource(trampolineResource); }
  maybeError writeOutput(std::string_view text) override {
    return win32::writeWholeStandardStream(STD_OUTPUT_HANDLE, text);
  }
  void writeError(std::string_view text) override {
    win32::writeStandardStream(STD_ERROR_HANDLE, text);
  }
  std::vector<std::string> arguments() {
    return argumentsAfterTheFirst(sys_.ownCommandLine(), sys_);
  }

 private:
  win32::windowsPlatform sys_;
  win32::windowsInstallFiles files_;
  environmentView env_{sys_, sys_.environmentList()};
};

}  // namespace

int main() {
  windowsRepair sys;
  win32::windowsWatchSystem watch;
  return repair::runRepair(sys, watch, sys.arguments());
}
