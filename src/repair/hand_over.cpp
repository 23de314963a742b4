/*
 * Decides when a watcher gives way to a new program file, and builds the command line for a start.
 * The judgement and the record of a start's outcome share one memory, so a failed or declined
 * start shapes the next judgement.
 */
#include "repair/hand_over.h"

#include <algorithm>

namespace trampoline::repair {

handOverVerdict judgeProgramFile(programFileMemory& memory, const std::optional<programLook>& now,
                                 uint64_t nowMs, uint64_t quietMs) {
  if (!now || !memory.startedFrom || now->identity == *memory.startedFrom ||
      now->identity == memory.declined) {
    // Forgetting the last look makes a file that appears later serve its full quiet period.
    memory.lastSeen.reset();
    return {};
  }
  // Any change restarts the period: changed at 1000 with 5000 quiet, a look at 3000 answers 6000.
  if (memory.lastSeen != now) {
    memory.lastSeen = now;
    memory.unchangedSince = nowMs;
  }
  const uint64_t quietAt = memory.unchangedSince + quietMs;
  if (nowMs < quietAt) return {false, quietAt};
  if (memory.retryAt > nowMs) return {false, memory.retryAt};
  return {true, std::nullopt};
}

void startedSuccessor(programFileMemory& memory, const fileIdentity& file, successorStart how,
                      uint64_t nowMs, uint64_t firstRetryMs, uint64_t lastRetryMs) {
  memory.retryAt = 0;
  if (how == successorStart::endedAtOnce) {
    memory.declined = file;
    memory.retryDelay = 0;
  } else if (how == successorStart::failed) {
    // The delay doubles up to the limit: 1000, 2000, 4000, then 5000 when that is the last.
    memory.retryDelay =
        memory.retryDelay == 0 ? firstRetryMs : std::min(memory.retryDelay * 2, lastRetryMs);
    memory.retryAt = nowMs + memory.retryDelay;
  }
}

std::string commandLineOf(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line.push_back(' ');
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += argument;
      continue;
    }
    // Backslashes are doubled only before a quote, the closing one included.
    line.push_back('"');
    size_t backslashes = 0;
    for (const char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // One backslash before a quote becomes three, the third escaping the quote; before other
      // characters the count is unchanged.
      line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
      backslashes = 0;
      line.push_back(c);
    }
    line.append(backslashes * 2, '\\');
    line.push_back('"');
  }
  return line;
}

}  // namespace trampoline::repair
