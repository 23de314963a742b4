#include "checker/program.h"

#include "checker/check.h"
#include "checker/output.h"
#include "config/config_path.h"

namespace trampoline::checker {
namespace {

constexpr std::string_view usage =
    "usage: " TRAMPOLINE_CHECKER_NAME
    " [--json] [PATH]\n"
    "\n"
    "Says what the trampoline will do with a gateway.conf, by the trampoline's own rules,\n"
    "without starting anything. Without PATH it finds the file as the trampoline does\n"
    "(MURVO_DESKTOP_CONF, then .murvo\\desktop\\gateway.conf under USERPROFILE, HOMEDRIVE and\n"
    "HOMEPATH, or HOME) and says where it looked.\n"
    "\n"
    "It prints one line per line of the file (admitted; replaces an earlier line; refused, and\n"
    "why; skipped as unknown, without \"=\", blank or a comment), notes on what only looks\n"
    "right, then the gateway, the failure policy, what a run would do and the names of the\n"
    "headers and variables the child would get. It never prints a value.\n"
    "\n"
    "  --json   the same as one JSON document (\"format\": \"" TRAMPOLINE_CHECKER_NAME
    "\",\n"
    "           \"version\": 1)\n"
    "  --help   this text\n"
    "\n"
    "Exit status:\n"
    "   0  a run would be routed, and every line but comments and blank lines is admitted\n"
    "   1  a run would start unrouted, or a line is refused or skipped\n"
    "  64  a bad command line\n"
    "  66  the file cannot be read (the reason is printed as the trampoline gives it)\n"
    "  78  a run would refuse to start (failure_policy = closed without a usable gateway)\n";

// The environment as configPath reads it, noting each variable it asks for.
class notingEnv final : public envLookup {
 public:
  explicit notingEnv(checkerSystem& sys) : sys_(sys) {}
  std::optional<std::string> get(std::string_view name) override {
    std::optional<std::string> value = sys_.getEnv(name);
    asked.push_back(lookup{std::string(name), value && !value->empty()});
    return value;
  }
  std::vector<lookup> asked;

 private:
  checkerSystem& sys_;
};

struct commandLine {
  bool json = false;
  bool help = false;
  std::optional<std::string> path;
  std::string error;
};

commandLine parseArguments(const std::vector<std::string>& arguments) {
  commandLine parsed;
  bool options = true;
  for (const std::string& argument : arguments) {
    if (options && argument == "--") {
      options = false;
    } else if (options && argument == "--json") {
      parsed.json = true;
    } else if (options && (argument == "--help" || argument == "-h")) {
      parsed.help = true;
    } else if (options && argument.size() > 1 && argument.front() == '-') {
      parsed.error = "unknown option " + argument;
    } else if (parsed.path) {
      parsed.error = "more than one PATH";
    } else {
      parsed.path = argument;
    }
  }
  return parsed;
}

}  // namespace

int runChecker(checkerSystem& sys, const std::vector<std::string>& arguments) {
  const commandLine command = parseArguments(arguments);
  if (!command.error.empty()) {
    sys.writeError(std::string(programName) + ": " + command.error + " (" +
                   std::string(programName) + " --help tells the usage)\n");
    return statusUsage;
  }
  if (command.help) {
    sys.writeOutput(usage);
    return 0;
  }

  source from;
  if (command.path) {
    from.given = true;
    from.path = *command.path;
  } else {
    notingEnv env(sys);
    const std::string found = configPath(env);
    if (!found.empty()) from.path = sys.openable(found);
    from.consulted = std::move(env.asked);
  }
  // The report points into the text, which therefore lives as long as it.
  result<std::string> text(error{});
  report r;
  if (from.path.empty()) {
    // The trampoline's words for it, which a test of the two programs side by side holds to.
    from.readError = unresolvedConfigPath;
  } else {
    text = readConfigFile(sys.configFiles(), from.path);
    if (text.ok()) {
      r = checkText(text.value());
    } else {
      from.readError = text.failure().message;
    }
  }
  const int status = exitStatus(from, r);
  sys.writeOutput(command.json ? jsonReport(from, r, status) : textReport(from, r, status));
  return status;
}

}  // namespace trampoline::checker
