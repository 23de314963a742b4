#pragma once

// The costliest 64 KiB gateway.conf for the parser: the header set is full from the start,
// so that every further "header" line has a new name of multi-byte characters that is read,
// folded, compared with all 32 held names and then refused and reported. The names are
// short, so that there are thousands of such lines, and all of the same folded length, so
// that no length test settles a comparison. Every 512th line is a header line of the
// maximum length (a 4096-byte value, almost all of it a multi-byte name as long as the one
// held line of that kind); every 16th line is an "env" line that is refused and reported.
#include <string>

namespace worstcase {

inline constexpr size_t textBytes = 65536;
inline constexpr size_t headerLineBytes = 4096;

// n in three base-16 digits written as the three-byte fullwidth capitals U+FF21 to U+FF30,
// which all fold and are the costliest kind of character to read, fold and quote. Three
// digits name 4096 lines, more than 64 KiB can hold.
inline std::string distinctName(int n) {
  std::string digits;
  for (int shift = 8; shift >= 0; shift -= 4) {
    digits += "\xEF\xBC";
    digits += static_cast<char>(0xA1 + (n >> shift & 0xF));
  }
  return digits;
}

// Per byte, two-byte capitals (here U+00C0 to U+00CF, which all fold) cost the most.
inline std::string longestLine(int n) {
  std::string line;
  for (int i = 0; line.size() < headerLineBytes - 16; ++i) {
    line += '\xC3';
    line += static_cast<char>(0x80 + i % 16);
  }
  line += distinctName(n) + ": ";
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
      const bool longest = i % 512 == 1;
      text += "header = ";
      text += longest ? longestLine(i) : distinctName(i) + ": v";
      text += "\r\n";
      ++headerLines;
      longestLines += longest;
    }
    // The cut may leave a last line shorter; it is still a header or env line.
    text.resize(textBytes);
  }
};

}  // namespace worstcase
