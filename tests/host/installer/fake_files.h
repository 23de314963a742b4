#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "installer/program.h"
#include "platform/entry_kind.h"

namespace installertest {

using namespace trampoline;

// Directories and files in memory, by full path, for both the reads and the writes of the
// installer. It can be told to stop working after a number of changes, as the installer
// would when it is ended from outside at that instant.
class fakeFiles final : public fileReader, public installFileSystem {
 public:
  struct entry {
    std::string bytes;
    uint32_t attributes = 0;  // a directory, a reparse point
    bool unreadable = false;
  };
  std::map<std::string, entry> entries;
  std::optional<size_t> changesLeft;  // no change at all once it reaches 0
  // Files a running program was started from: they can be renamed, not replaced or removed.
  std::set<std::string> running;
  // Files another program holds open without sharing their deletion, also once they appear:
  // they cannot be renamed, replaced or removed.
  std::set<std::string> held;
  std::vector<std::string> changes;  // each change made, in order
  bool lockHeld = false;
  size_t locksTaken = 0;
  std::function<void()> whenLocked;  // what happens meanwhile, once the lock is taken
  // A disk that keeps other bytes than it was given: what a write stores, from what it got.
  std::function<std::string(std::string_view)> stored;

  void file(const std::string& path, std::string bytes) { entries[path] = {std::move(bytes)}; }
  void directory(const std::string& path) { entries[path] = {"", fileFacts::attributeDirectory}; }
  std::optional<std::string> bytesAt(const std::string& path) const {
    auto found = entries.find(path);
    if (found == entries.end() || found->second.attributes != 0) return std::nullopt;
    return found->second.bytes;
  }

  // fileReader
  result<std::optional<fileStatus>> entryStatus(const std::string& path) override {
    auto found = entries.find(path);
    if (found == entries.end()) return std::optional<fileStatus>();
    fileStatus status;
    status.attributes = found->second.attributes;
    if (status.attributes & fileFacts::attributeReparsePoint)
      status.reparseTag = fileFacts::tagSymlink;
    status.fileType = fileFacts::typeDisk;
    status.size = found->second.bytes.size();
    return std::optional<fileStatus>(status);
  }
  result<std::unique_ptr<openFile>> openForReading(const std::string& path) override {
    auto found = entries.find(path);
    if (found == entries.end()) return error{"The system cannot find the file specified."};
    if (found->second.unreadable) return error{"Access is denied."};
    return std::unique_ptr<openFile>(new reader(found->second.bytes));
  }
  void waitBriefly(uint32_t) override {}
  std::optional<fileIdentity> entryIdentity(const std::string&) override { return std::nullopt; }

  // installFileSystem
  result<std::vector<directoryEntry>> listDirectory(const std::string& path) override {
    auto found = entries.find(path);
    if (found == entries.end() || !(found->second.attributes & fileFacts::attributeDirectory)) {
      return error{"The system cannot find the path specified."};
    }
    if (found->second.unreadable) return error{"Access is denied."};
    std::vector<directoryEntry> listed;
    const std::string prefix = path + "\\";
    for (const auto& [name, e] : entries) {
      if (name.rfind(prefix, 0) == 0 && name.find('\\', prefix.size()) == std::string::npos) {
        listed.push_back({name.substr(prefix.size()), e.attributes});
      }
    }
    return listed;
  }
  result<std::unique_ptr<directoryLock>> lockDirectory(const std::string&) override {
    if (lockHeld) return std::unique_ptr<directoryLock>();
    ++locksTaken;
    if (whenLocked) whenLocked();
    return std::unique_ptr<directoryLock>(new lock);
  }
  writeOutcome writeFlushed(const std::string& path, std::string_view bytes) override {
    if (entries.count(path)) return {writeFault::exists, error{"The file exists."}};
    if (!change("write " + path)) return stopped();
    entries[path] = {stored ? stored(bytes) : std::string(bytes)};
    return {};
  }
  writeOutcome rename(const std::string& from, const std::string& to, bool replace) override {
    if (held.count(from) || held.count(to)) {
      return {writeFault::inUse, error{"The process cannot access the file."}};
    }
    if (entries.count(to) && !replace) return {writeFault::exists, error{"exists"}};
    if (entries.count(to) && running.count(to))
      return {writeFault::inUse, error{"Access is denied."}};
    if (!entries.count(from)) return {writeFault::other, error{"no such file"}};
    if (!change("rename " + from + " " + to)) return stopped();
    entries[to] = entries[from];
    entries.erase(from);
    if (running.erase(from)) running.insert(to);
    return {};
  }
  writeOutcome remove(const std::string& path) override {
    if (!entries.count(path)) return {};
    if (running.count(path) || held.count(path)) {
      return {writeFault::inUse, error{"Access is denied."}};
    }
    if (!change("remove " + path)) return stopped();
    entries.erase(path);
    return {};
  }

 private:
  class reader final : public openFile {
   public:
    explicit reader(std::string bytes) : bytes_(std::move(bytes)) {}
    result<fileStatus> status() override { return fileStatus{}; }
    result<fileStatus> contentStatus() override { return fileStatus{}; }
    result<std::string> read(size_t limit) override { return bytes_.substr(0, limit); }

   private:
    std::string bytes_;
  };
  class lock final : public directoryLock {};

  bool change(std::string what) {
    if (changesLeft) {
      if (*changesLeft == 0) return false;
      --*changesLeft;
    }
    changes.push_back(std::move(what));
    return true;
  }
  static writeOutcome stopped() { return {writeFault::other, error{"ended"}}; }
};

// A console or GUI program's first bytes: a DOS header pointing at PE headers with the
// subsystem set, padded to the size asked for.
inline std::string program(uint16_t subsystem, size_t size = 1024, std::string_view extra = "") {
  std::string bytes(size, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3C] = static_cast<char>(0x80);
  bytes.replace(0x80, 4, std::string_view("PE\0\0", 4));
  bytes[0x80 + 4 + 20 + 68] = static_cast<char>(subsystem);
  bytes.replace(0x200, extra.size(), extra);
  return bytes;
}
inline constexpr uint16_t console = 3;
inline constexpr uint16_t gui = 2;

class fakeSystem final : public programSystem, envLookup {
 public:
  explicit fakeSystem(std::string trampoline) : trampoline_(std::move(trampoline)) {}
  fakeFiles disk;
  std::map<std::string, std::string> env;
  std::string output, errors;
  bool outputFails = false;  // standard output full, or closed

  envLookup& environment() override { return *this; }
  std::optional<std::string> get(std::string_view name) override {
    auto found = env.find(std::string(name));
    if (found == env.end()) return std::nullopt;
    return found->second;
  }
  fileReader& files() override { return disk; }
  std::string openable(const std::string& path) override { return path; }
  result<std::string> readInput(size_t) override { return std::string(); }
  maybeError writeOutput(std::string_view text) override {
    if (outputFails) return error{"There is not enough space on the disk."};
    output += text;
    return std::nullopt;
  }
  void writeError(std::string_view text) override { errors += text; }

  // One run of the installer over these files, carrying this trampoline.
  int run(const std::vector<std::string>& arguments) {
    return installer::runInstaller(*this, disk, trampoline_, arguments);
  }

 private:
  std::string trampoline_;
};

}  // namespace installertest
