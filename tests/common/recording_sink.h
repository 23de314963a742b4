#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/warn.h"

namespace trampoline::testing {

// Keeps every line written to it, each request as one entry, in order.
class recordingSink : public messageSink {
 public:
  void writeLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

}  // namespace trampoline::testing
