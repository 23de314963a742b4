#include "repair/watch_rules.h"

#include <algorithm>
#include <set>

#include "installer/program.h"
#include "paths/windows_path.h"
#include "text/fold_equal.h"

namespace trampoline::repair {
namespace {

using installer::versionState;

bool sameBytes(const downloadLook& a, const downloadLook& b) {
  return a.size == b.size && a.lastWriteTime == b.lastWriteTime;
}

// The path below the folder, without the folder and its separator; nothing when it is not
// below it.
std::optional<std::string_view> below(std::string_view folder, std::string_view path) {
  const bool separated = !folder.empty() && folder.back() == '\\';
  const size_t from = folder.size() + (separated ? 0 : 1);
  if (path.size() <= from || !foldEqual(path.substr(0, folder.size()), folder) ||
      (!separated && path[folder.size()] != '\\')) {
    return std::nullopt;
  }
  return path.substr(from);
}

}  // namespace

verdict judge(directoryMemory& memory, const directoryLook& look, uint64_t now,
              const watchTiming& timing) {
  const bool arriving = look.beingWritten || look.state == versionState::notInstalled;
  if (!arriving) {
    memory.lastSeen.reset();
    memory.waitTold = false;
  }
  if (look.state == versionState::routed) {
    memory.settledAt = look.state;
    return {};
  }
  if (memory.settledAt == look.state && !look.beingWritten) return {};
  if (memory.retryAt > now) return {move::wait, memory.retryAt, false};

  if (arriving) {
    // Complete only when whole, held by no writer, and unchanged over the quiet period:
    // a download may share everything, so its share mode alone does not tell.
    const bool whole = look.claude && looksWhole(*look.claude);
    if (!whole || !memory.lastSeen || !sameBytes(*memory.lastSeen, *look.claude)) {
      memory.lastSeen = look.claude;
      memory.unchangedSince = now;
      if (whole) return {move::wait, now + timing.quietMs, false};
      const bool tell = !memory.waitTold;
      memory.waitTold = true;
      return {move::wait, now + timing.quietMs, tell};
    }
    if (now - memory.unchangedSince < timing.quietMs) {
      return {move::wait, memory.unchangedSince + timing.quietMs, false};
    }
  }
  return {move::repair, now, false};
}

bool settles(versionState after, bool writeFailed) {
  switch (after) {
    case versionState::routed:
    case versionState::broken:
    case versionState::foreign:
      return true;
    case versionState::otherBuild:
      // A newer build is kept by rule; a replace that failed is tried again.
      return !writeFailed;
    case versionState::notInstalled:
    case versionState::interrupted:
      return false;
  }
  return false;
}

void repaired(directoryMemory& memory, versionState after, bool writeFailed, uint64_t now,
              const watchTiming& timing) {
  memory.lastSeen.reset();
  memory.waitTold = false;
  if (settles(after, writeFailed)) {
    memory.settledAt = after;
    memory.retryAt = 0;
    memory.retryDelay = 0;
    return;
  }
  memory.settledAt.reset();
  memory.retryDelay = memory.retryDelay == 0 ? timing.firstRetryMs
                                             : std::min(memory.retryDelay * 2, timing.lastRetryMs);
  memory.retryAt = now + memory.retryDelay;
}

changeWork whereChanged(const std::vector<folderShape>& folders,
                        const std::vector<std::string>& paths) {
  changeWork work;
  std::set<std::string> directories;
  for (const std::string& path : paths) {
    const folderShape* in = nullptr;
    std::string_view rest;
    for (const folderShape& folder : folders) {
      if (const std::optional<std::string_view> inside = below(folder.path, path)) {
        in = &folder;
        rest = *inside;
        break;
      }
    }
    if (in == nullptr) {
      work.everything = true;
      continue;
    }
    if (in->isVersionDirectory) {
      directories.insert(in->path);
      continue;
    }
    const size_t step = rest.find('\\');
    if (step == std::string_view::npos && installer::isVersionFileName(rest)) {
      work.everything = true;
      continue;
    }
    directories.insert(joinPath(in->path, rest.substr(0, step)));
  }
  work.directories.assign(directories.begin(), directories.end());
  return work;
}

void lookSchedule::looked(const std::string& dir, uint64_t now, std::optional<uint64_t> next) {
  entries_[dir] = {now, next};
}

void lookSchedule::changed(const std::string& dir, uint64_t now) {
  entry& known = entries_[dir];
  const uint64_t soonest = known.lastLook ? std::max(now, *known.lastLook + quietMs_) : now;
  known.at = known.at ? std::min(*known.at, soonest) : soonest;
}

void lookSchedule::forget(const std::string& dir) {
  entries_.erase(dir);
}

std::vector<std::string> lookSchedule::due(uint64_t now) const {
  std::vector<std::string> found;
  for (const auto& [dir, known] : entries_) {
    if (known.at && *known.at <= now) found.push_back(dir);
  }
  return found;
}

std::optional<uint64_t> lookSchedule::next() const {
  std::optional<uint64_t> earliest;
  for (const auto& [dir, known] : entries_) {
    if (known.at) earliest = earliest ? std::min(*earliest, *known.at) : *known.at;
  }
  return earliest;
}

std::string parentFolder(const std::string& path) {
  std::string above = directoryPart(path);
  if (above.empty() || above.size() >= path.size()) return "";
  return above;
}

}  // namespace trampoline::repair
