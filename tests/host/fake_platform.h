#pragma once

// A configurable stand-in for the operating system, for driver and launch tests on the host.
// Every call it receives is appended to `events` (in the order it happened, lines written
// included), so a test can check both what was done and in which order.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "unicode/utf8.h"

namespace trampoline::testing {

// UTF-8 text to UTF-16, as the system converts it (invalid bytes become U+FFFD).
inline std::u16string toU16(std::string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const utf8Char c = decodeUtf8(text, i);
    i += c.length;
    if (c.codepoint >= 0x10000) {
      const char32_t above = c.codepoint - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (above >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (above & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c.codepoint));
    }
  }
  return out;
}

class fakePlatform : public platform {
 public:
  // --- What the fake answers; tests set these before the run.
  result<std::string> ownPathResult{std::string("C:\\Claude\\app-1.0\\claude.exe")};
  std::optional<std::string> resolvedPath;  // resolveLinks gives nothing when unset
  // Status by path; a path not listed does not exist.
  std::map<std::string, result<pathStatus>> statuses;
  // The process environment in its order; names compare without regard to ASCII case.
  std::vector<std::pair<std::string, std::string>> env;
  std::map<std::string, result<std::string>> configFiles;
  std::vector<std::u16string> arguments{u"claude.exe"};
  // When set, environmentList gives this instead of `env` in UTF-16.
  std::optional<std::vector<std::u16string>> environmentListOverride;

  // Injected failures, one per operation.
  std::optional<error> setEnvFailure;
  std::optional<error> unsetEnvFailure;
  std::optional<error> jobFailure;         // making the job
  std::optional<error> startInJobFailure;  // only the start inside the job
  std::optional<error> startFailure;       // every start
  std::optional<error> bindFailure;        // assigning a suspended child
  std::optional<error> resumeFailure;
  waitOutcome childOutcome{true, 0, {}};
  uint32_t childId = 4242;

  // --- What the fake saw.
  std::vector<std::string> lines;   // every line written, as written
  std::vector<std::string> events;  // every call, in order (lines as "line: ...")
  std::string startedProgram;
  std::u16string startedCommandLine;
  std::u16string startedEnvironment;
  size_t nameKeyCalls = 0;

  // The usual layout: the real executable lies beside the own path.
  void addRealExecutable(const std::string& path = "C:\\Claude\\app-1.0\\claude.vendor.exe") {
    statuses.insert_or_assign(path, result<pathStatus>(pathStatus{false}));
  }
  bool saw(std::string_view event) const {
    for (const std::string& e : events) {
      if (e == event) return true;
    }
    return false;
  }
  // Position of the first event equal to `event`, or events.size() when absent.
  size_t indexOf(std::string_view event) const {
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i] == event) return i;
    }
    return events.size();
  }

  void writeLine(std::string_view line) override {
    lines.emplace_back(line);
    events.push_back("line: " + std::string(line));
  }

  result<std::string> ownPath() override {
    events.emplace_back("ownPath");
    return ownPathResult;
  }
  std::optional<std::string> resolveLinks(const std::string& path) override {
    events.push_back("resolveLinks " + path);
    return resolvedPath;
  }
  result<pathStatus> statusFollowingLinks(const std::string& path) override {
    events.push_back("status " + path);
    auto found = statuses.find(path);
    if (found == statuses.end()) return error{"The system cannot find the file specified."};
    return found->second;
  }

  std::optional<std::string> getEnv(std::string_view name) override {
    events.push_back("getEnv " + std::string(name));
    auto found = findEnv(name);
    if (found == env.end()) return std::nullopt;
    return found->second;
  }
  maybeError setEnv(std::string_view name, std::string_view value) override {
    events.push_back("setEnv " + std::string(name));
    if (setEnvFailure) return setEnvFailure;
    auto found = findEnv(name);
    if (found == env.end()) {
      env.emplace_back(std::string(name), std::string(value));
    } else {
      found->second = std::string(value);
    }
    return std::nullopt;
  }
  maybeError unsetEnv(std::string_view name) override {
    events.push_back("unsetEnv " + std::string(name));
    if (unsetEnvFailure) return unsetEnvFailure;
    auto found = findEnv(name);
    if (found != env.end()) env.erase(found);
    return std::nullopt;
  }

  result<std::string> readConfigFile(const std::string& path) override {
    events.push_back("readConfigFile " + path);
    auto found = configFiles.find(path);
    if (found == configFiles.end()) return error{"The system cannot find the file specified."};
    return found->second;
  }

  std::vector<std::u16string> ownArguments() override {
    events.emplace_back("ownArguments");
    return arguments;
  }
  std::vector<std::u16string> environmentList() override {
    events.emplace_back("environmentList");
    if (environmentListOverride) return *environmentListOverride;
    std::vector<std::u16string> list;
    for (const auto& [name, value] : env) list.push_back(toU16(name + "=" + value));
    return list;
  }
  std::u16string environmentNameKey(std::u16string_view name) override {
    ++nameKeyCalls;
    std::u16string key(name);
    for (char16_t& unit : key) {
      if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
    }
    return key;
  }

  void ignoreConsoleInterrupts() override { events.emplace_back("ignoreConsoleInterrupts"); }

  result<std::unique_ptr<killOnCloseJob>> createKillOnCloseJob() override {
    events.emplace_back("createKillOnCloseJob");
    if (jobFailure) return *jobFailure;
    return std::unique_ptr<killOnCloseJob>(new fakeJob(*this));
  }
  result<std::unique_ptr<childProcess>> startInJob(const std::string& program,
                                                   const std::u16string& commandLine,
                                                   const std::u16string& environment,
                                                   killOnCloseJob&) override {
    return start("startInJob " + program, program, commandLine, environment, startInJobFailure);
  }
  result<std::unique_ptr<childProcess>> startSuspended(const std::string& program,
                                                       const std::u16string& commandLine,
                                                       const std::u16string& environment) override {
    return start("startSuspended " + program, program, commandLine, environment, std::nullopt);
  }
  maybeError assignToKillOnCloseJob(killOnCloseJob&, uint32_t processId) override {
    events.push_back("assignToKillOnCloseJob " + std::to_string(processId));
    return bindFailure;
  }

 private:
  class fakeChild : public childProcess {
   public:
    explicit fakeChild(fakePlatform& owner) : owner_(owner) {}
    ~fakeChild() override { owner_.events.emplace_back("child closed"); }
    uint32_t id() const override { return owner_.childId; }
    maybeError resume() override {
      owner_.events.emplace_back("resume");
      return owner_.resumeFailure;
    }
    void terminate() override { owner_.events.emplace_back("terminate"); }
    waitOutcome wait() override {
      owner_.events.emplace_back("wait");
      return owner_.childOutcome;
    }

   private:
    fakePlatform& owner_;
  };

  class fakeJob : public killOnCloseJob {
   public:
    explicit fakeJob(fakePlatform& owner) : owner_(owner) {}
    ~fakeJob() override { owner_.events.emplace_back("job closed"); }
    void release() override { owner_.events.emplace_back("release"); }

   private:
    fakePlatform& owner_;
  };

  result<std::unique_ptr<childProcess>> start(std::string event, const std::string& program,
                                              const std::u16string& commandLine,
                                              const std::u16string& environment,
                                              const std::optional<error>& failure) {
    events.push_back(std::move(event));
    startedProgram = program;
    startedCommandLine = commandLine;
    startedEnvironment = environment;
    if (startFailure) return *startFailure;
    if (failure) return *failure;
    return std::unique_ptr<childProcess>(new fakeChild(*this));
  }

  static bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
      if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
  }
  std::vector<std::pair<std::string, std::string>>::iterator findEnv(std::string_view name) {
    for (auto it = env.begin(); it != env.end(); ++it) {
      if (sameName(it->first, name)) return it;
    }
    return env.end();
  }
};

}  // namespace trampoline::testing
