#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "checker/program.h"
#include "posix/posix_program.h"

// What the checker tests share: the fixture files, a scratch directory, and a system of
// the checker's whose environment and streams a test holds.
namespace checkertest {

inline std::string fixturePath(const std::string& file) {
  return std::string(GATEWAY_FIXTURES_DIR) + "/" + file;
}

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void writeBytes(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A directory of its own, removed with all it holds at the end of the test.
class scratchDirectory {
 public:
  scratchDirectory() {
    char name[] = "/tmp/gateway-check-XXXXXX";
    path_ = mkdtemp(name) ? name : "";
  }
  ~scratchDirectory() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class recordingSystem final : public trampoline::programSystem, trampoline::envLookup {
 public:
  std::map<std::string, std::string, std::less<>> env;
  std::string output;
  std::string errors;
  std::string input;                 // standard input
  std::optional<std::string> fails;  // why every write of the report fails, when it does
  size_t writesBeforeFailing = 0;    // writes that succeed before fails applies
  size_t writes = 0;
  trampoline::policyReading policy;  // none by default, as on most machines

  trampoline::envLookup& environment() override { return *this; }
  trampoline::policyReading policyValues() override { return policy; }
  std::optional<std::string> get(std::string_view name) override {
    auto found = env.find(name);
    if (found == env.end()) return std::nullopt;
    return found->second;
  }
  // The Linux checker's own files and paths.
  trampoline::fileReader& files() override { return posix_.files(); }
  std::string openable(const std::string& path) override { return posix_.openable(path); }
  trampoline::result<std::string> readInput(size_t limit) override {
    return input.substr(0, limit);
  }
  trampoline::maybeError writeOutput(std::string_view text) override {
    if (fails && writes >= writesBeforeFailing) return trampoline::error{*fails};
    ++writes;
    output += text;
    return std::nullopt;
  }
  void writeError(std::string_view text) override { errors += text; }
  std::string hostName() override { return "host-1"; }
  int64_t secondsSinceEpoch() override { return 1797629405; }  // 2026-12-18T21:30:05Z
  // The checker asks nothing of the session.
  trampoline::result<bool> sessionHoldsName(std::string_view) override {
    return trampoline::error{"not asked"};
  }
  trampoline::result<std::vector<std::string>> sessionProgramsNamed(std::string_view) override {
    return trampoline::error{"not asked"};
  }

  int run(const std::vector<std::string>& arguments) {
    return trampoline::checker::runChecker(*this, arguments);
  }

 private:
  trampoline::posix::posixProgram posix_;
};

}  // namespace checkertest
