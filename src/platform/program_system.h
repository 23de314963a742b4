#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/env_lookup.h"
#include "platform/file_reader.h"
#include "platform/policy_values.h"

namespace trampoline {

// What the programs beside the trampoline (the checker, the installer, the repair program)
// need of the system they run on: its environment, its files, and the standard streams.
// Each system has one adapter of it; a program's entry only joins the two.
class programSystem {
 public:
  // The environment as the run's own view reads it.
  virtual envLookup& environment() = 0;
  virtual fileReader& files() = 0;
  // The policy values an administrator set; none where the system has no such thing.
  virtual policyReading policyValues() = 0;
  // A path found by the trampoline's rules (a Windows path), in the form this system opens.
  virtual std::string openable(const std::string& path) = 0;
  // Standard input to its end, or up to limit bytes when it holds more.
  virtual result<std::string> readInput(size_t limit) = 0;
  // All of the text is written to standard output, or the error says why not.
  virtual maybeError writeOutput(std::string_view text) = 0;
  // Standard error, whose failures nothing could report.
  virtual void writeError(std::string_view text) = 0;
  // Where and when it runs, for a report that a fleet's reports are merged with: the
  // computer's name (empty when the system does not say), and the time now in seconds since
  // 1970-01-01 UTC.
  virtual std::string hostName() = 0;
  virtual int64_t secondsSinceEpoch() = 0;
  // What runs in the caller's logon session: whether a process of it holds the named object
  // Local\<name>, and the full paths of the programs of its processes with that file name.
  virtual result<bool> sessionHoldsName(std::string_view name) = 0;
  virtual result<std::vector<std::string>> sessionProgramsNamed(std::string_view name) = 0;

 protected:
  // Never owned through this interface: no virtual destructor to carry.
  ~programSystem() = default;
};

}  // namespace trampoline
