#include "checker/program.h"

#include "base/build_info.h"
#include "checker/check.h"
#include "checker/output.h"
#include "checker/status.h"
#include "config/config_file.h"
#include "config/config_path.h"
#include "config/variables.h"

namespace trampoline::checker {
namespace {

constexpr std::string_view usage =
    "usage: " TRAMPOLINE_CHECKER_NAME
    " [--json | --quiet] [PATH ...]\n"
    "       " TRAMPOLINE_CHECKER_NAME
    " --version | --help\n"
    "\n"
    "Says what the trampoline will do with a gateway.conf, by the trampoline's own rules,\n"
    "without starting anything. Each PATH is checked on its own; \"-\" reads standard input.\n"
    "Without PATH it finds the file as the trampoline does (MURVO_DESKTOP_CONF, then\n"
    ".murvo\\desktop\\gateway.conf under USERPROFILE, HOMEDRIVE and HOMEPATH, or HOME) and\n"
    "says where it looked.\n"
    "\n"
    "Each finding is one line, FILE:LINE:COLUMN: SEVERITY: MESSAGE, its column counted in\n"
    "characters from 1 (a tab counts as one, as does each byte that begins no UTF-8\n"
    "character). An error is a refused line, no usable gateway or a file that cannot be\n"
    "read; a warning is a line the trampoline skips (an unknown key, no \"=\"), a line that\n"
    "replaces an earlier one, or what only looks right (a look-alike separator, a name in\n"
    "another letter case, CR-only line ends). Then the gateway, the failure policy, what a\n"
    "run would do, the names of the headers and variables the child would get, and the\n"
    "counts. It never prints a value.\n"
    "\n"
    "  --json      the same as one JSON document (\"format\": \"" TRAMPOLINE_CHECKER_NAME
    "\",\n"
    "              \"version\": 2)\n"
    "  --quiet     no report: the exit status only\n"
    "  --version   the version and build of the checker\n"
    "  --help, -h, /?  this text\n"
    "\n"
    "Exit status (of several files, the worst, in the order 0, 2, 1, 66, 78):\n"
    "   0  a run would be routed, and nothing was found\n"
    "   2  a run would be routed, and only warnings were found\n"
    "   1  a run would start unrouted, or an error was found\n"
    "  64  a bad command line\n"
    "  66  the file cannot be read (the reason is printed as the trampoline gives it)\n"
    "  74  the report could not be written (the reason is on standard error)\n"
    "  78  a run would refuse to start (failure_policy = closed without a usable gateway)\n";

// The name standard input goes by in the reports.
constexpr std::string_view standardInputName = "<stdin>";

// The environment as configPath reads it, noting each variable it asks for.
class notingEnv final : public envLookup {
 public:
  explicit notingEnv(programSystem& sys) : sys_(sys) {}
  std::optional<std::string> get(std::string_view name) override {
    std::optional<std::string> value = sys_.environment().get(name);
    asked.push_back(lookup{std::string(name), value && !value->empty()});
    return value;
  }
  std::vector<lookup> asked;

 private:
  programSystem& sys_;
};

enum class form : uint8_t { text, json, quiet };

struct commandLine {
  form shown = form::text;
  bool help = false;
  bool version = false;
  std::vector<std::string> paths;
  std::string error;
};

commandLine parseArguments(const std::vector<std::string>& arguments) {
  commandLine parsed;
  bool options = true;
  for (const std::string& argument : arguments) {
    const bool option = options && argument.size() > 1 && argument.front() == '-';
    if (options && argument == "--") {
      options = false;
    } else if (option && (argument == "--json" || argument == "--quiet")) {
      const form wanted = argument == "--json" ? form::json : form::quiet;
      if (parsed.shown != form::text && parsed.shown != wanted) {
        parsed.error = "--json and --quiet exclude each other";
      }
      parsed.shown = wanted;
    } else if ((option && (argument == "--help" || argument == "-h")) ||
               (options && argument == "/?")) {
      parsed.help = true;
    } else if (option && argument == "--version") {
      parsed.version = true;
    } else if (option) {
      parsed.error = "unknown option " + argument;
    } else {
      parsed.paths.push_back(argument);
    }
  }
  return parsed;
}

// What one file's check gives: its status and counts, and whether its report was written.
struct checked {
  int status = statusClean;
  size_t errors = 0;
  size_t warnings = 0;
  bool written = true;
};

// The report written to standard output as it is made, each failure said once on standard
// error: a report lost on a full disk or a closed stream must not pass for a clean check.
class outputSink final : public reportSink {
 public:
  explicit outputSink(programSystem& sys) : sys_(sys) {}
  bool write(std::string_view piece) override {
    if (failed_) return false;
    if (const maybeError failed = sys_.writeOutput(piece)) {
      sys_.writeError(std::string(programName) +
                      ": could not write the report: " + failed->message + "\n");
      failed_ = true;
    }
    return !failed_;
  }

 private:
  programSystem& sys_;
  bool failed_ = false;
};

result<std::string> readStandardInput(programSystem& sys) {
  result<std::string> bytes = sys.readInput(configReadLimit);
  if (!bytes.ok()) return bytes.failure();
  // The bound of the guarded read, on the bytes as they came.
  if (bytes.value().size() > maxConfigBytes) return error{"config is too large"};
  return configText(std::move(bytes.value()));
}

// Checks one file and writes its text report to out, or appends its entry to json.
checked checkOne(programSystem& sys, const std::optional<std::string>& path, form shown,
                 reportSink& out, std::string& json) {
  source from;
  // A path given is checked whatever ConfigFile names: of the policy, only its failure
  // policy and its support line count then.
  const bool given = path.has_value();
  policyReading policy = sys.policyValues();
  if (given) {
    for (registryValue* scope : {policy.values[0], policy.values[1]}) {
      scope[static_cast<size_t>(policyName::configFile)] = registryValue();
    }
  }
  for (size_t name = 0; name < policyValueCount; ++name) {
    for (size_t scope = policyScopeCount; scope-- > 0;) {
      const registryValue& value = policy.values[scope][name];
      if (value.type != registryValue::kind::absent) from.policyText[name] = policy.textOf(value);
    }
  }
  result<std::string> text(error{});
  if (path && *path == "-") {
    from.given = true;
    from.path = standardInputName;
    from.choice = chooseConfig(sys.environment(), policy);
    text = readStandardInput(sys);
  } else {
    if (path) {
      from.given = true;
      from.path = *path;
      from.choice = chooseConfig(sys.environment(), policy);
    } else {
      notingEnv env(sys);
      from.choice = chooseConfig(env, policy);
      if (!from.choice.location.empty()) from.path = sys.openable(from.choice.location);
      from.consulted = std::move(env.asked);
    }
    // The trampoline's words for a file it cannot locate, which a test of the two programs
    // side by side holds to.
    text = from.path.empty() ? result<std::string>(error{std::string(unresolvedConfigPath)})
                             : readConfigFile(sys.files(), from.path);
  }
  // The report points into the text, which therefore lives as long as it.
  report r;
  if (text.ok()) {
    // A run merges the headers its environment inherits: those of this one are counted.
    r = checkText(text.value(), from.choice,
                  sys.environment().get(customHeadersVariable).value_or(std::string()));
  } else {
    from.readError = text.failure().message;
    r = checkUnread(from.choice, *from.readError);
  }
  const findingList found = findingsOf(from, r);
  checked one;
  one.status = exitStatus(from, r, found);
  one.errors = found.errors;
  one.warnings = found.warnings;
  if (shown == form::text) one.written = writeTextReport(out, from, r, found, one.status);
  if (shown == form::json) appendJsonFile(json, from, r, found, one.status);
  return one;
}

}  // namespace

int runChecker(programSystem& sys, const std::vector<std::string>& arguments) {
  const commandLine command = parseArguments(arguments);
  if (!command.error.empty()) {
    sys.writeError(std::string(programName) + ": " + command.error + " (" +
                   std::string(programName) + " --help tells the usage)\n");
    return statusUsage;
  }
  outputSink out(sys);
  const auto write = [&](std::string_view text) { return out.write(text); };
  if (command.help) return write(usage) ? statusClean : statusWriteFailed;
  if (command.version) {
    return write(versionLine(programName)) ? statusClean : statusWriteFailed;
  }

  std::vector<std::optional<std::string>> files(command.paths.begin(), command.paths.end());
  if (files.empty()) files.emplace_back();
  int status = statusClean;
  size_t errors = 0, warnings = 0;
  std::string json(command.shown == form::json ? jsonHead() : "");
  for (size_t i = 0; i < files.size(); ++i) {
    // Each file's report as soon as it is known, one blank line between two.
    if (i > 0 && command.shown == form::json) json += ',';
    if (i > 0 && command.shown == form::text && !write("\n")) return statusWriteFailed;
    const checked one = checkOne(sys, files[i], command.shown, out, json);
    if (!one.written) return statusWriteFailed;
    status = worseStatus(status, one.status);
    errors += one.errors;
    warnings += one.warnings;
  }
  if (command.shown == form::json) {
    appendJsonTail(json, errors, warnings, status);
    if (!write(json)) return statusWriteFailed;
  }
  return status;
}

}  // namespace trampoline::checker
