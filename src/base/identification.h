#pragma once

#include <cstdint>
#include <string_view>

namespace trampoline {

// Whether a file is a copy of the trampoline, told by the identification marker it carries.
// Claude Code is hundreds of megabytes and a trampoline tens of kilobytes, so only a file no
// larger than this is ever looked into: the question costs nothing for the real executable.
inline constexpr uint64_t largestTrampolineSize = 512 * 1024;

// Whether a file of this size is small enough to be looked into at all.
constexpr bool mayBeTrampoline(uint64_t size) {
  return size <= largestTrampolineSize;
}

// Whether the bytes hold the marker as one run of single-byte characters.
bool carriesIdentificationMarker(std::string_view bytes);

}  // namespace trampoline
