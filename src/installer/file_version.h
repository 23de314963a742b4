#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trampoline::installer {

// A program's file version as its version resource's fixed part (VS_FIXEDFILEINFO) gives it:
// the four numbers of FileVersion, most significant first. A trampoline's build is known by it.
struct fileVersion {
  std::array<uint16_t, 4> parts{};
  auto operator<=>(const fileVersion&) const = default;
};

// The version of the program whose bytes these are, from its resource section; nothing when
// the bytes hold no program, no version resource, or one that is cut short or malformed.
std::optional<fileVersion> fileVersionOf(std::string_view program);

// "2.0.5" for 2.0.5.0, as the build identifier reads; all four numbers when the last is not 0.
std::string versionText(const fileVersion& version);

}  // namespace trampoline::installer
