#include "repair/watch_rules.h"

#include <algorithm>

#include "paths/windows_path.h"

namespace trampoline::repair {
namespace {

using installer::versionState;

bool sameBytes(const downloadLook& a, const downloadLook& b) {
  return a.size == b.size && a.lastWriteTime == b.lastWriteTime;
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

std::string parentFolder(const std::string& path) {
  std::string above = directoryPart(path);
  if (above.empty() || above.size() >= path.size()) return "";
  return above;
}

}  // namespace trampoline::repair
