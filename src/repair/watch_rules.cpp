#include "repair/watch_rules.h"

#include <algorithm>
#include <set>

#include "installer/program.h"
#include "paths/windows_path.h"
#include "text/fold_equal.h"

namespace trampoline::repair {
namespace {

using installer::versionState;

// The same file as far as a look tells: a writer that lets looks in again changes it too.
bool sameBytes(const downloadLook& a, const downloadLook& b) {
  return a.size == b.size && a.lastWriteTime == b.lastWriteTime &&
         a.writerKeepsOut == b.writerKeepsOut;
}

bool cutShort(const downloadLook& claude) {
  return claude.wholeSize && claude.size < *claude.wholeSize;
}

// Once for each claude.exe, what the log says of it.
notice once(bool& told, notice what) {
  if (told) return notice::nothing;
  told = true;
  return what;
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

bool mayBeArriving(const directoryLook& look) {
  return look.claude && (look.claude->writerKeepsOut || cutShort(*look.claude) ||
                         look.state == versionState::notInstalled);
}

verdict judge(directoryMemory& memory, const directoryLook& look, uint64_t now,
              const watchTiming& timing) {
  const bool arriving = mayBeArriving(look);
  if (!arriving) {
    memory.lastSeen.reset();
    memory.proof.reset();
    memory.waitTold = false;
    memory.stallTold = false;
  }
  if (look.state == versionState::routed) {
    memory.settledAt = look.state;
    return {};
  }
  if (memory.settledAt == look.state && !arriving) return {};
  if (memory.retryAt > now) return {move::wait, memory.retryAt};
  if (!arriving) return {move::repair, now};

  // Complete only when it stays the same over the quiet period, whole by its headers, held
  // by no writer that keeps looks out, and, signed, the very file its signature states:
  // a download may share everything, or set its whole size first, so nothing less tells.
  const downloadLook& claude = *look.claude;
  if (!memory.lastSeen || !sameBytes(*memory.lastSeen, claude)) {
    memory.lastSeen = claude;
    memory.unchangedSince = now;
    memory.proof.reset();
    memory.stallTold = false;
    const bool incomplete = claude.writerKeepsOut || cutShort(claude);
    return {move::wait, now + timing.quietMs,
            incomplete ? once(memory.waitTold, notice::stillWritten) : notice::nothing};
  }
  if (now - memory.unchangedSince < timing.quietMs) {
    return {move::wait, memory.unchangedSince + timing.quietMs};
  }
  // Quiet, but not all there (an aborted download, a writer that stalled): nothing to look at
  // until it changes again.
  if (claude.writerKeepsOut || cutShort(claude)) {
    return {move::none, 0, once(memory.stallTold, notice::stalled)};
  }
  if (!claude.hasSignature) return {move::repair, now, notice::quietAlone};
  if (!memory.proof || !sameBytes(memory.proof->of, claude)) return {move::prove, now};
  if (memory.proof->found.verdict == image::proofVerdict::proven) {
    return {move::repair, now, notice::proven};
  }
  return {move::none, 0, once(memory.stallTold, notice::notProven)};
}

void proved(directoryMemory& memory, const downloadLook& of, const image::proof& found) {
  memory.proof = provenLook{of, found};
}

bool settles(versionState after, bool writeFailed) {
  switch (after) {
    case versionState::routed:
    case versionState::foreign:
    case versionState::removed:
      return true;
    case versionState::otherBuild:
    case versionState::broken:
      // Kept by rule: a newer build, a broken directory with more in it than this project's
      // trampolines. A replace or a removal that failed is tried again.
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
  memory.proof.reset();
  memory.waitTold = false;
  memory.stallTold = false;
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
