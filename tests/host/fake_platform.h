#pragma once

// A configurable stand-in for the operating system, for driver and launch tests on the host.
// Every call it receives is appended to `events` (in the order it happened, lines written
// included), so a test can check both what was done and in which order.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "child/environment_view.h"
#include "platform/entry_kind.h"
#include "platform/platform.h"
#include "text/utf8.h"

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

// UTF-16 to UTF-8, as the system converts it (unpaired surrogates become U+FFFD).
inline std::string toUtf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = replacementCharacter;
    }
    char bytes[maxUtf8Length];
    out.append(bytes, encodeUtf8(c, bytes));
  }
  return out;
}

// The entries of a block, split at its NULs (the last, empty one left out).
inline std::vector<std::u16string> entriesOfBlock(std::u16string_view block) {
  std::vector<std::u16string> entries;
  for (size_t start = 0; start < block.size();) {
    const size_t end = block.find(u'\0', start);
    if (end == start) break;
    entries.emplace_back(block.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

// The values of the entries whose name is `name` without regard to ASCII case, in order:
// what a child would see of that name, and whether it would see it more than once.
inline std::vector<std::string> valuesNamed(const std::vector<std::u16string>& entries,
                                            std::string_view name) {
  std::vector<std::string> values;
  for (const std::u16string& entry : entries) {
    const std::string text = toUtf8(entry);
    if (text.size() <= name.size() || text[name.size()] != '=') continue;
    bool same = true;
    for (size_t i = 0; i < name.size(); ++i) {
      auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
      same = same && upper(text[i]) == upper(name[i]);
    }
    if (same) values.push_back(text.substr(name.size() + 1));
  }
  return values;
}

class fakePlatform : public platform {
 public:
  // --- What the fake answers; tests set these before the run.
  result<std::string> ownPathResult{std::string("C:\\Claude\\app-1.0\\claude.exe")};
  std::optional<std::string> resolvedPath;  // resolveLinks gives nothing when unset
  // Status by path; a path not listed does not exist.
  std::map<std::string, result<pathStatus>> statuses;
  // The process environment in its order, case variants of a name included.
  std::vector<std::pair<std::string, std::string>> env;
  // The bytes of gateway.conf and its like, by path: each a plain regular file that stays as
  // it is; a path not listed does not exist.
  std::map<std::string, std::string> fileBytes;
  // The identity of a file of `fileBytes` where a test gives it (two paths of one file); each
  // other path is a file of its own.
  std::map<std::string, std::optional<fileIdentity>> identities;
  std::u16string commandLine = u"claude.exe";
  // When set, environmentList gives this instead of `env` in UTF-16.
  std::optional<std::vector<std::u16string>> environmentListOverride;
  // The policy values; none by default, as on most machines.
  policyReading policy;

  // Injected failures, one per operation.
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

  // The values the started child got of a name (see valuesNamed).
  std::vector<std::string> startedValues(std::string_view name) const {
    return valuesNamed(entriesOfBlock(startedEnvironment), name);
  }

  // The usual layout: the real executable lies beside the own path.
  // Of Claude Code's size, so that nothing of it is read.
  void addRealExecutable(const std::string& path = "C:\\Claude\\app-1.0\\claude.vendor.exe") {
    statuses.insert_or_assign(path, result<pathStatus>(pathStatus{false, 300u << 20}));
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

  fileReader& files() override { return files_; }
  policyReading policyValues() override { return policy; }

  std::u16string ownCommandLine() override {
    events.emplace_back("ownCommandLine");
    return commandLine;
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

  std::u16string utf16Of(std::string_view text) override { return toU16(text); }
  std::string utf8Of(std::u16string_view text) override { return toUtf8(text); }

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
  // The files of `fileBytes`, each with the same identity, size and time whenever it is looked at.
  class fakeFileReader final : public fileReader {
   public:
    explicit fakeFileReader(fakePlatform& owner) : owner_(owner) {}
    result<std::optional<fileStatus>> entryStatus(const std::string& path) override {
      owner_.events.push_back("entryStatus " + path);
      const std::string* text = find(path);
      if (!text) return std::optional<fileStatus>();
      return std::optional<fileStatus>(statusOf(*text, identityOf(path)));
    }
    result<std::unique_ptr<openFile>> openForReading(const std::string& path) override {
      owner_.events.push_back("openForReading " + path);
      const std::string* text = find(path);
      if (!text) return error{"The system cannot find the file specified."};
      return std::unique_ptr<openFile>(new fakeOpenFile(*text, identityOf(path)));
    }
    void waitBriefly(uint32_t) override {}
    std::optional<fileIdentity> entryIdentity(const std::string& path) override {
      if (!find(path)) return std::nullopt;
      return identityOf(path);
    }

   private:
    std::optional<fileIdentity> identityOf(const std::string& path) const {
      auto given = owner_.identities.find(path);
      if (given != owner_.identities.end()) return given->second;
      const size_t hash = std::hash<std::string>{}(path);
      return fileIdentity{1, static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(hash)};
    }
    static fileStatus statusOf(const std::string& text, std::optional<fileIdentity> identity) {
      fileStatus status;
      status.fileType = fileFacts::typeDisk;
      status.size = text.size();
      status.identity = identity;
      return status;
    }
    class fakeOpenFile final : public openFile {
     public:
      fakeOpenFile(std::string text, std::optional<fileIdentity> identity)
          : text_(std::move(text)), identity_(identity) {}
      result<fileStatus> status() override { return statusOf(text_, identity_); }
      result<fileStatus> contentStatus() override { return statusOf(text_, identity_); }
      result<std::string> read(size_t limit) override { return text_.substr(0, limit); }

     private:
      std::string text_;
      std::optional<fileIdentity> identity_;
    };
    const std::string* find(const std::string& path) const {
      auto found = owner_.fileBytes.find(path);
      return found == owner_.fileBytes.end() ? nullptr : &found->second;
    }

    fakePlatform& owner_;
  };

  fakeFileReader files_{*this};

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
};

}  // namespace trampoline::testing
