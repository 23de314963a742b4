#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "config/config_file.h"

namespace trampoline::checker {

// The checker's name, a literal so that the help text is built of it at compile time.
#define TRAMPOLINE_CHECKER_NAME "murvo-desktop-gateway-check"
inline constexpr std::string_view programName = TRAMPOLINE_CHECKER_NAME;
// The checker's own version: of its command line, its statuses and its reports.
inline constexpr std::string_view checkerVersion = "2.0.0";

// What the checker needs of the system it runs on.
class checkerSystem {
 public:
  virtual ~checkerSystem() = default;
  // A variable of the environment, nothing when it is not set.
  virtual std::optional<std::string> getEnv(std::string_view name) = 0;
  virtual configFileSystem& configFiles() = 0;
  // A path found as the trampoline finds it (a Windows path), in the form this system opens.
  virtual std::string openable(const std::string& path) = 0;
  // Standard input to its end, or up to limit bytes when it holds more.
  virtual result<std::string> readInput(size_t limit) = 0;
  // Writes all of the text, or says why it could not.
  virtual maybeError writeOutput(std::string_view text) = 0;
  virtual void writeError(std::string_view text) = 0;
};

// One run of the checker on its arguments (the program's own name not among them), as the
// build of that identifier; gives the exit status.
int runChecker(checkerSystem& sys, const std::vector<std::string>& arguments,
               std::string_view buildId);

}  // namespace trampoline::checker
