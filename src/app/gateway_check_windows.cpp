// The checker's entry on Windows: the trampoline's own Win32 layer finds and reads the file.
#include <windows.h>

#include "base/build_info.h"
#include "checker/program.h"
#include "child/command_line.h"
#include "child/environment_view.h"
#include "win32/standard_stream.h"
#include "win32/windows_platform.h"

namespace {

using namespace trampoline;

class windowsChecker final : public checker::checkerSystem {
 public:
  // Read through the run's own view, so that case variants of a name count as they do there.
  std::optional<std::string> getEnv(std::string_view name) override { return env_.get(name); }
  configFileSystem& configFiles() override { return sys_.configFiles(); }
  std::string openable(const std::string& path) override { return path; }
  result<std::string> readInput(size_t limit) override { return win32::readStandardInput(limit); }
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
  environmentView env_{sys_, sys_.environmentList()};
};

}  // namespace

int main() {
  windowsChecker sys;
  return checker::runChecker(sys, sys.arguments(), buildId);
}
