#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trampoline {

inline constexpr size_t maxHeaderLines = 32;
inline constexpr size_t maxHeaderLineBytes = 4096;

// The name part of a header line: the bytes before its first colon (the whole line when it
// has none), trimmed of Unicode White_Space.
std::string_view headerName(std::string_view line);
// Same name under Unicode simple case folding; invalid UTF-8 bytes read as U+FFFD.
bool headerNameEqual(std::string_view a, std::string_view b);
// The name is one of the authentication-bearing ones.
bool headerIsAuth(std::string_view line);
// Name, colon and value; at most 4096 bytes; no CR or LF.
bool headerIsWellformed(std::string_view line);

// The ordered extra request header lines: at most one per name, at most 32, never a
// malformed or authentication-bearing one; every refusal is counted. The rest of the
// program reads lines and dropped; only set and addMultiline change them, since the set
// keeps the folded name of each line beside it.
struct headerSet {
  std::vector<std::string> lines;
  int64_t dropped = 0;

  // Admits the line, puts it in the place of the line of the same name, or refuses it.
  void set(std::string_view line);
  // Offers each line of a LF-separated text (CR LF, blanks and blank lines allowed).
  void addMultiline(std::string_view text);
  // The lines joined by single LFs, none after the last.
  std::string join() const;

 private:
  // For each entry of lines, at the same index: its name under simple case folding and a
  // hash of that, worked out once when the entry is admitted, since set compares every new
  // line with all of them. The place after the last entry holds the folded name of the line
  // being offered, so that the name of an admitted line is already where it belongs.
  std::string foldedNames_[maxHeaderLines + 1];
  uint64_t nameHashes_[maxHeaderLines] = {};
};

}  // namespace trampoline
