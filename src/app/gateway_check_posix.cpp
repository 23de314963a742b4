// The checker's entry on Linux and other POSIX systems, for pipelines that hold a
// gateway.conf before it is rolled out.
#include <unistd.h>

#include "base/build_info.h"
#include "checker/program.h"
#include "posix/config_file.h"
#include "posix/system.h"

namespace {

class posixChecker final : public trampoline::checker::checkerSystem {
 public:
  std::optional<std::string> getEnv(std::string_view name) override {
    return trampoline::posix::environmentValue(name);
  }
  trampoline::configFileSystem& configFiles() override { return files_; }
  // The trampoline finds a Windows path; here its backslashes separate as slashes do.
  std::string openable(const std::string& path) override {
    std::string native = path;
    for (char& c : native) c = c == '\\' ? '/' : c;
    return native;
  }
  trampoline::result<std::string> readInput(size_t limit) override {
    return trampoline::posix::readUpTo(STDIN_FILENO, limit);
  }
  trampoline::maybeError writeOutput(std::string_view text) override {
    return trampoline::posix::writeAll(STDOUT_FILENO, text);
  }
  void writeError(std::string_view text) override {
    trampoline::posix::writeAll(STDERR_FILENO, text);
  }

 private:
  trampoline::posix::posixConfigFiles files_;
};

}  // namespace

int main(int argc, char** argv) {
  posixChecker sys;
  return trampoline::checker::runChecker(sys, std::vector<std::string>(argv + 1, argv + argc),
                                         trampoline::buildId);
}
