#include "checker/character_names.h"

#include <cstdint>

namespace trampoline::checker {
namespace {

struct characterNameRun {
  char32_t first;
  uint16_t count;
  uint16_t number;  // of the first, when the run is numbered; 0: one character of its own name
  std::string_view name;
};

#include "checker/character_names.inc"

}  // namespace

std::string characterName(char32_t c) {
  for (const characterNameRun& run : characterNames) {
    if (c < run.first || c - run.first >= run.count) continue;
    if (run.number == 0) return std::string(run.name);
    return std::string(run.name) + std::to_string(run.number + (c - run.first));
  }
  return {};
}

}  // namespace trampoline::checker
