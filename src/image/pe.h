#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trampoline::image {

// How much of a file is read to know what program it is: the DOS header, its stub, the PE
// headers and the section table of any program a linker makes lie well within it.
inline constexpr size_t headBytes = 65536;

inline constexpr uint16_t consoleSubsystem = 3;  // IMAGE_SUBSYSTEM_WINDOWS_CUI

// Where a range of the file lies.
struct fileSpan {
  uint64_t offset = 0;
  uint64_t size = 0;
  uint64_t end() const { return offset + size; }
  bool operator==(const fileSpan&) const = default;
};

// A section's place in memory and in the file.
struct section {
  uint32_t address = 0;  // VirtualAddress
  uint32_t rawSize = 0;  // SizeOfRawData
  uint32_t rawAt = 0;    // PointerToRawData
};

// What the headers of a PE program say about it.
struct peHeaders {
  uint16_t subsystem = 0;
  uint64_t headersSize = 0;  // SizeOfHeaders
  // Past the headers and every section's raw data: where the bytes the program loads end.
  uint64_t sectionsEnd = 0;
  // Past that and past the certificate table: a file shorter than this is cut short.
  uint64_t imageEnd = 0;
  // File offsets of the optional header's CheckSum and of the certificate table's entry
  // among the data directories (nothing when the header has no room for that entry).
  size_t checksumAt = 0;
  std::optional<size_t> certificateEntryAt;
  std::optional<fileSpan> certificates;  // the certificate table, where it is not empty
  uint32_t resourceAddress = 0;          // the resource directory's, 0 without one
  std::vector<section> sections;
};

// Reads the DOS and PE headers and the section table at the start of a file; nothing when
// they are not there, or lie beyond the bytes given.
std::optional<peHeaders> headersOf(std::string_view head);

// A program's file version as its version resource's fixed part (VS_FIXEDFILEINFO) gives it:
// the four numbers of FileVersion, most significant first.
struct fileVersion {
  std::array<uint16_t, 4> parts{};
  auto operator<=>(const fileVersion&) const = default;
};

// The version of the program whose bytes these are, from its resource section; nothing when
// the bytes hold no program, no version resource, or one that is cut short or malformed.
std::optional<fileVersion> versionOf(std::string_view program);

// "2.0.5" for 2.0.5.0, as the build identifier reads; all four numbers when the last is not 0.
std::string versionText(const fileVersion& version);

}  // namespace trampoline::image
