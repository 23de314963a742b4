#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace trampoline::repair {

// How many bytes of a claude.exe are read to find where its image ends: its headers and
// section table lie well within them in any usual program.
inline constexpr size_t headBytes = 65536;

// Where a program's bytes end by its own headers: past its last section's raw data and past
// its signature, whichever lies further. Nothing when the head is no PE program or its
// section table lies beyond the bytes given. A file shorter than this is still being written.
std::optional<uint64_t> imageEnd(std::string_view head);

// One look at a claude.exe in a version directory.
struct downloadLook {
  uint64_t size = 0;
  uint64_t lastWriteTime = 0;
  bool writerHolds = false;           // it cannot be opened without sharing writing
  std::optional<uint64_t> wholeSize;  // imageEnd of its head
};

// A whole program by its headers, that no writer holds open.
bool looksWhole(const downloadLook& look);

}  // namespace trampoline::repair
