#pragma once

// The costliest 64 KiB gateway.conf for the parser under the rules of today, where a header
// name is an ASCII token: the first 32 header lines fill the set, and every later one is
// refused as late as a line can be, for want of room, once it has been read, checked,
// folded, compared and found new. Those later lines are short, so that there are thousands
// of them, and all carry one name whose folded hash is that of the last held name, so that
// each is compared by hash with all 32 and by bytes with one of them. One line, right after
// the set is full, is of the maximum length: a 4096-byte line whose value of two-byte
// Latin-1 characters is decoded to its end before the refusal. Every 16th line is an "env"
// line that is refused and reported.
#include <string>

namespace worstcase {

inline constexpr size_t textBytes = 65536;
inline constexpr size_t headerLineBytes = 4096;
inline constexpr int heldLines = 32;

// Two names of one FNV-1a hash once folded; capitals, so that folding has work to do.
inline constexpr const char* lastHeldName = "RH2TJBFXNE0GH";
inline constexpr const char* refusedName = "XC4X4SXF1Q2GE";

// The held names, all 13 bytes like the two above, so that no length settles a comparison.
inline std::string heldName(int n) {
  if (n == heldLines - 1) return lastHeldName;
  const std::string digits = std::to_string(n);
  return std::string(13 - digits.size(), 'H') + digits;
}

// U+00C0 to U+00FF, which need decoding and are the most a value may hold.
inline std::string longestLine() {
  std::string line = std::string(refusedName) + ": ";
  for (int i = 0; line.size() + 2 <= headerLineBytes; ++i) {
    line += '\xC3';
    line += static_cast<char>(0x80 + i % 64);
  }
  line.resize(headerLineBytes, 'v');
  return line;
}

struct config {
  std::string text;
  int headerLines = 0, longestLines = 0, envLines = 0;

  config() {
    for (int i = 0; text.size() < textBytes; ++i) {
      if (i % 16 == 15) {
        text += "env = CLAUDE_CODE_NOT_ON_THE_LIST_" + std::to_string(i) + "=1\r\n";
        ++envLines;
        continue;
      }
      const bool longest = headerLines == heldLines;
      text += "header = ";
      if (headerLines < heldLines) {
        text += heldName(headerLines) + ": v";
      } else {
        text += longest ? longestLine() : std::string(refusedName) + ": v";
      }
      text += "\r\n";
      ++headerLines;
      longestLines += longest;
    }
    // The cut may leave a last line shorter; it is still a header or env line.
    text.resize(textBytes);
  }
};

}  // namespace worstcase
