#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/build_info.h"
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
    uint64_t id = 0;     // its identity; a hard link shares it
    std::string linkTo;  // a link that the system shows as a plain file: the path it leads to
    uint64_t lastWrite = 0;
  };
  std::map<std::string, entry> entries;
  std::optional<size_t> changesLeft;  // no change at all once it reaches 0
  // Files a running program was started from: they can be renamed, not replaced or removed.
  std::set<std::string> running;
  // Files another program holds open without sharing their deletion, also once they appear:
  // they cannot be renamed, replaced or removed.
  std::set<std::string> held;
  // Files a writer holds open sharing no reading: no look, and no read, opens them.
  std::set<std::string> writing;
  std::vector<std::string> changes;  // each change made, in order
  std::map<std::string, int> looks;  // how many times each path was opened to look into it
  // Each change refused because the path was not the file named, or a link: the installer
  // should never have asked for it.
  std::vector<std::string> refused;
  bool lockHeld = false;
  size_t locksTaken = 0;
  std::function<void()> whenLocked;  // what happens meanwhile, once the lock is taken
  // A disk that keeps other bytes than it was given: what a write stores, from what it got.
  std::function<std::string(std::string_view)> stored;

  void file(const std::string& path, std::string bytes) {
    entries[path] = {std::move(bytes), 0, false, ++lastId, ""};
  }
  void directory(const std::string& path) {
    entries[path] = {"", fileFacts::attributeDirectory, false, ++lastId, ""};
  }
  // A second name of the file at `existing`.
  void hardLink(const std::string& path, const std::string& existing) {
    entries[path] = entries.at(existing);
  }
  // A link that reads as the file it leads to, as Wine shows a Unix symbolic link.
  void plainLookingLink(const std::string& path, const std::string& target) {
    entries[path] = {"", 0, false, ++lastId, target};
  }
  std::optional<std::string> bytesAt(const std::string& path) const {
    auto found = entries.find(path);
    if (found == entries.end() || found->second.attributes != 0) return std::nullopt;
    return found->second.bytes;
  }
  static fileIdentity identityOf(const entry& e) {
    return {7, static_cast<uint32_t>(e.id >> 32), static_cast<uint32_t>(e.id)};
  }

  // fileReader
  result<std::optional<fileStatus>> entryStatus(const std::string& path) override {
    const entry* found = reached(path);
    if (!found) return std::optional<fileStatus>();
    fileStatus status;
    status.attributes = found->attributes;
    if (status.attributes & fileFacts::attributeReparsePoint)
      status.reparseTag = fileFacts::tagSymlink;
    status.fileType = fileFacts::typeDisk;
    status.size = found->bytes.size();
    status.lastWriteTime = found->lastWrite;
    status.identity = identityOf(*found);
    return std::optional<fileStatus>(status);
  }
  result<std::unique_ptr<openFile>> openForReading(const std::string& path) override {
    const entry* found = reached(path);
    if (!found) return error{"The system cannot find the file specified."};
    if (found->unreadable) return error{"Access is denied."};
    if (writing.count(path)) return std::unique_ptr<openFile>();
    return std::unique_ptr<openFile>(new reader(found->bytes, identityOf(*found)));
  }
  void waitBriefly(uint32_t) override {}
  // What the guarded read of gateway.conf holds the open file to.
  std::optional<fileIdentity> entryIdentity(const std::string& path) override {
    const entry* found = reached(path);
    if (!found) return std::nullopt;
    return identityOf(*found);
  }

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
  result<std::optional<identifiedEntry>> identify(const std::string& path) override {
    auto at = entries.find(path);
    const entry* found = reached(path);
    if (at == entries.end() || !found) return std::optional<identifiedEntry>();
    size_t names = 0;
    for (const auto& [name, e] : entries) names += e.linkTo.empty() && e.id == found->id;
    return std::optional<identifiedEntry>(
        identifiedEntry{identityOf(*found),
                        !at->second.linkTo.empty() ||
                            (at->second.attributes & fileFacts::attributeReparsePoint) != 0,
                        names > 1});
  }
  result<std::unique_ptr<lookedFile>> openToLook(const std::string& path) override {
    ++looks[path];
    const entry* found = reached(path);
    if (!found) return error{"The system cannot find the file specified."};
    if (found->unreadable) return error{"Access is denied."};
    if (writing.count(path)) return std::unique_ptr<lookedFile>();
    return std::unique_ptr<lookedFile>(new looked(found->bytes, found->lastWrite));
  }
  // The lock stands in the directory while it is held, with what it was given, and a look at
  // it finds it held; it goes when its holder lets it go.
  result<lockOutcome> lockDirectory(const std::string& path, std::string_view content) override {
    if (lockHeld || writing.count(path)) return lockOutcome{nullptr, true, false};
    if (entries.count(path)) return lockOutcome{nullptr, false, true};
    ++locksTaken;
    file(path, std::string(content));
    writing.insert(path);
    if (whenLocked) whenLocked();
    return lockOutcome{std::make_unique<lock>(*this, path)};
  }
  writtenFile writeFlushed(const std::string& path, std::string_view bytes) override {
    if (entries.count(path)) return {{writeFault::exists, error{"The file exists."}}, {}};
    if (!change("write " + path)) return {stopped(), {}};
    file(path, stored ? stored(bytes) : std::string(bytes));
    return {{}, identityOf(entries[path])};
  }
  writeOutcome rename(const std::string& from, const std::string& to, const fileIdentity& moving,
                      const std::optional<fileIdentity>& replacing) override {
    // Held without its deletion shared, or by a writer: no rename lets either in.
    if (held.count(from) || held.count(to) || writing.count(from)) {
      return {writeFault::inUse, error{"The process cannot access the file."}};
    }
    if (!entries.count(from)) return {writeFault::other, error{"no such file"}};
    if (!isThe(from, moving)) return refuse("rename " + from);
    if (entries.count(to)) {
      if (!replacing) return {writeFault::exists, error{"exists"}};
      if (!isThe(to, *replacing)) return refuse("rename over " + to);
      if (running.count(to)) return {writeFault::inUse, error{"Access is denied."}};
    }
    if (!change("rename " + from + " " + to)) return stopped();
    entries[to] = entries[from];
    entries.erase(from);
    if (running.erase(from)) running.insert(to);
    return {};
  }
  writeOutcome remove(const std::string& path, const fileIdentity& removing) override {
    if (!entries.count(path)) return {};
    if (!isThe(path, removing)) return refuse("remove " + path);
    if (holdsEntries(path)) return {writeFault::other, error{"The directory is not empty."}};
    if (running.count(path) || held.count(path) || writing.count(path)) {
      return {writeFault::inUse, error{"Access is denied."}};
    }
    if (!change("remove " + path)) return stopped();
    entries.erase(path);
    return {};
  }

 private:
  class reader final : public openFile {
   public:
    reader(std::string bytes, fileIdentity identity)
        : bytes_(std::move(bytes)), identity_(identity) {}
    result<fileStatus> status() override { return statusNow(); }
    result<fileStatus> contentStatus() override { return statusNow(); }
    result<std::string> read(size_t limit) override { return bytes_.substr(0, limit); }

   private:
    fileStatus statusNow() const {
      fileStatus status;
      status.fileType = fileFacts::typeDisk;
      status.size = bytes_.size();
      status.identity = identity_;
      return status;
    }
    std::string bytes_;
    fileIdentity identity_;
  };
  class looked final : public lookedFile {
   public:
    looked(std::string bytes, uint64_t last_write)
        : bytes_(std::move(bytes)), lastWrite_(last_write) {}
    result<fileStatus> contentStatus() override {
      fileStatus status;
      status.fileType = fileFacts::typeDisk;
      status.size = bytes_.size();
      status.lastWriteTime = lastWrite_;
      return status;
    }
    result<std::string> readAt(uint64_t offset, size_t size) override {
      if (offset > bytes_.size()) return std::string();
      return bytes_.substr(offset, size);
    }

   private:
    std::string bytes_;
    uint64_t lastWrite_;
  };
  class lock final : public directoryLock {
   public:
    lock(fakeFiles& files, std::string path) : files_(files), path_(std::move(path)) {}
    ~lock() override {
      files_.entries.erase(path_);
      files_.writing.erase(path_);
    }

   private:
    fakeFiles& files_;
    std::string path_;
  };

  bool holdsEntries(const std::string& path) const {
    auto next = entries.upper_bound(path + "\\");
    return next != entries.end() && next->first.rfind(path + "\\", 0) == 0;
  }

  uint64_t lastId = 0;

  // What a look at the path reaches: the entry, or what a link that looks plain leads to.
  const entry* reached(const std::string& path) const {
    auto found = entries.find(path);
    if (found == entries.end()) return nullptr;
    if (found->second.linkTo.empty()) return &found->second;
    auto target = entries.find(found->second.linkTo);
    return target == entries.end() ? nullptr : &target->second;
  }
  // As the real layer verifies before a change: the very file named, and no link.
  bool isThe(const std::string& path, const fileIdentity& expected) const {
    const entry& e = entries.at(path);
    return e.linkTo.empty() && !(e.attributes & fileFacts::attributeReparsePoint) &&
           identityOf(e) == expected;
  }
  writeOutcome refuse(std::string what) {
    refused.push_back(std::move(what));
    return {writeFault::otherFile, error{"not the file looked at"}};
  }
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
  bytes[0x80 + 4 + 16] = static_cast<char>(240);  // the optional header's size, PE32+
  bytes[0x80 + 4 + 20] = 0x0B;                    // PE32+
  bytes[0x80 + 4 + 20 + 1] = 0x02;
  bytes[0x80 + 4 + 20 + 68] = static_cast<char>(subsystem);
  bytes[0x80 + 4 + 20 + 108] = 16;  // data directories, all empty
  bytes.replace(0x200, extra.size(), extra);
  return bytes;
}
inline constexpr uint16_t console = 3;
inline constexpr uint16_t gui = 2;

inline void put(std::string& bytes, size_t at, uint32_t value, size_t size) {
  if (bytes.size() < at + size) bytes.resize(at + size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The smallest program a resource compiler could have made: PE32+ headers, one section that
// holds the resource directory (type 16, name 1, one language) and a version resource whose
// fixed part gives the numbers.
inline std::string programWithVersion(uint32_t high, uint32_t low,
                                      uint32_t signature = 0xFEEF04BD) {
  std::string bytes;
  put(bytes, 0, 0x5A4D, 2);     // MZ
  put(bytes, 0x3C, 0x40, 4);    // where the PE headers are
  put(bytes, 0x40, 0x4550, 4);  // PE\0\0
  const size_t file_header = 0x44, optional_header = file_header + 20;
  put(bytes, file_header + 2, 1, 2);                  // one section
  put(bytes, file_header + 16, 240, 2);               // the optional header's size, PE32+
  put(bytes, optional_header, 0x20B, 2);              // PE32+
  put(bytes, optional_header + 108, 16, 4);           // data directories
  put(bytes, optional_header + 112 + 16, 0x1000, 4);  // the resource directory's address
  put(bytes, optional_header + 112 + 20, 0x200, 4);
  const size_t section = optional_header + 240;
  put(bytes, section + 12, 0x1000, 4);  // its address in memory
  put(bytes, section + 16, 0x200, 4);   // its size in the file
  put(bytes, section + 20, 0x400, 4);   // where it is in the file
  const size_t resources = 0x400;
  put(bytes, resources + 14, 1, 2);  // the types: one
  put(bytes, resources + 16, 16, 4);
  put(bytes, resources + 20, 0x80000018, 4);
  put(bytes, resources + 0x18 + 14, 1, 2);  // the names: one
  put(bytes, resources + 0x18 + 16, 1, 4);
  put(bytes, resources + 0x18 + 20, 0x80000030, 4);
  put(bytes, resources + 0x30 + 14, 1, 2);  // the languages: one
  put(bytes, resources + 0x30 + 16, 0x409, 4);
  put(bytes, resources + 0x30 + 20, 0x48, 4);
  put(bytes, resources + 0x48, 0x1060, 4);  // the data's address and size
  put(bytes, resources + 0x48 + 4, 92, 4);
  const size_t info = resources + 0x60;
  put(bytes, info, 92, 2);
  put(bytes, info + 2, 52, 2);
  const std::u16string key = u"VS_VERSION_INFO";
  for (size_t i = 0; i < key.size(); ++i) put(bytes, info + 6 + 2 * i, key[i], 2);
  put(bytes, info + 40, signature, 4);
  put(bytes, info + 44, 0x10000, 4);
  put(bytes, info + 48, high, 4);
  put(bytes, info + 52, low, 4);
  bytes.resize(resources + 0x200, '\0');
  return bytes;
}

// A trampoline of another build that names it in its version resource, as a release does.
inline std::string trampolineOfBuild(uint32_t high, uint32_t low) {
  std::string bytes = programWithVersion(high, low);
  put(bytes, 0x40 + 4 + 20 + 68, console, 2);  // the optional header's subsystem
  bytes += identificationMarker;
  return bytes;
}

class fakeSystem final : public programSystem, envLookup {
 public:
  explicit fakeSystem(std::string trampoline) : trampoline_(std::move(trampoline)) {}
  fakeFiles disk;
  std::map<std::string, std::string> env;
  std::string output, errors;
  bool outputFails = false;  // standard output full, or closed
  policyReading policy;      // none by default, as on most machines

  envLookup& environment() override { return *this; }
  policyReading policyValues() override { return policy; }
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
  std::string hostName() override { return "host-1"; }
  int64_t secondsSinceEpoch() override { return 1797629405; }  // 2026-12-18T21:30:05Z
  // This session's named objects and programs: none by default.
  std::set<std::string> sessionNames;
  std::vector<std::string> sessionPrograms;
  std::optional<std::string> sessionFailure;  // each question fails with it
  result<bool> sessionHoldsName(std::string_view name) override {
    if (sessionFailure) return error{*sessionFailure};
    return sessionNames.count(std::string(name)) > 0;
  }
  result<std::vector<std::string>> sessionProgramsNamed(std::string_view) override {
    if (sessionFailure) return error{*sessionFailure};
    return sessionPrograms;
  }

  // One run of the installer over these files, carrying this trampoline.
  int run(const std::vector<std::string>& arguments) {
    return installer::runInstaller(*this, disk, trampoline_, arguments);
  }

 private:
  std::string trampoline_;
};

}  // namespace installertest
