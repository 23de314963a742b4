#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/admission.h"

namespace trampoline {

inline constexpr size_t maxHeaderLines = 32;
inline constexpr size_t maxHeaderLineBytes = 4096;

// The name part of a header line: the bytes before its first colon (the whole line when it
// has none), trimmed of Unicode White_Space.
std::string_view headerName(std::string_view line);
// A token character of HTTP (RFC 9110 tchar): ASCII letters, digits and !#$%&'*+-.^_`|~.
bool isHeaderTokenByte(char c);

// Why a header line is refused, checked in this order. `position` is the byte offset in
// the line of the byte at fault where one is to blame (for a character, its first byte;
// `located` is then true), of the bound for tooLong, and 0 otherwise.
enum class headerFaultKind : uint8_t {
  none,
  tooLong,            // more than 4096 bytes; position 4096, the first byte past the bound
  nulByte,            // a NUL anywhere
  lineBreak,          // a CR or LF anywhere
  noColon,            // no ":" anywhere (a look-alike of one is none)
  emptyName,          // nothing but White_Space before the colon
  nameNotToken,       // a byte of the name that is not a token character
  valueInvalidUtf8,   // a byte after the colon that does not begin a well-formed sequence
  valueBeyondLatin1,  // a character after the colon beyond U+00FF
  authBearing,        // Authorization, X-Api-Key or Proxy-Authorization
  tooMany,            // a new name while the set holds 32 (only from headerSet::set)
};

struct headerLineFault {
  headerFaultKind kind = headerFaultKind::none;
  size_t position = 0;
  bool located = false;  // position names the byte to blame
  bool refused() const { return kind != headerFaultKind::none; }
};
using headerAnswer = admissionAnswer<headerLineFault>;

// The ordered extra request header lines: at most one per name, at most 32, never a
// malformed or authentication-bearing one; every refusal is counted. A well-formed line is
// one an HTTP client can send: a token name, a colon, and a value of Latin-1 characters with
// no NUL, CR or LF, 4096 bytes in all at most. The rest of the
// program reads lines and dropped; only set and addMultiline change them, since the set
// keeps the folded name of each line beside it.
struct headerSet {
  std::vector<std::string> lines;
  int64_t dropped = 0;

  // Admits the line, puts it in the place of the line of the same name, or refuses it, and
  // answers which it did.
  headerAnswer set(std::string_view line);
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
