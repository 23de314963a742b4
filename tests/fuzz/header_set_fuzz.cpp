// Drives a header set with set and addMultiline calls taken from the input, and checks the
// set's invariants after every call, and that it does exactly what a plain, slow reading of
// the rules does.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "headers/header_set.h"
#include "unicode/properties.h"
#include "unicode/utf8.h"

namespace {

using trampoline::headerSet;

void check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "header set invariant broken: %s\n", what);
    abort();
  }
}

void checkInvariants(const headerSet& s) {
  check(s.lines.size() <= trampoline::maxHeaderLines, "more than 32 lines");
  for (size_t i = 0; i < s.lines.size(); ++i) {
    const std::string& line = s.lines[i];
    check(line.size() <= trampoline::maxHeaderLineBytes, "a line longer than 4096 bytes");
    check(line.find_first_of("\r\n") == std::string::npos, "a CR or LF in a line");
    check(trampoline::headerIsWellformed(line), "a malformed line");
    check(!trampoline::headerIsAuth(line), "an authentication-bearing line");
    for (size_t j = 0; j < i; ++j) {
      check(!trampoline::headerNameEqual(s.lines[j], line), "two lines with equal names");
    }
  }
}

// The rules read plainly: each name is worked out from its first byte every time it is
// needed, and names are compared character by character.
namespace plain {

// The well-formed byte sequences as the Unicode Standard tabulates them (Table 3-7).
trampoline::utf8Char decode(std::string_view text, size_t at) {
  struct form {
    uint8_t low[4], high[4];
    size_t length;
  };
  static const form forms[] = {
      {{0x00}, {0x7F}, 1},
      {{0xC2, 0x80}, {0xDF, 0xBF}, 2},
      {{0xE0, 0xA0, 0x80}, {0xE0, 0xBF, 0xBF}, 3},
      {{0xE1, 0x80, 0x80}, {0xEC, 0xBF, 0xBF}, 3},
      {{0xED, 0x80, 0x80}, {0xED, 0x9F, 0xBF}, 3},
      {{0xEE, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}, 3},
      {{0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}, 4},
      {{0xF1, 0x80, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}, 4},
      {{0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}, 4},
  };
  for (const form& f : forms) {
    if (text.size() - at < f.length) continue;
    bool inside = true;
    for (size_t i = 0; i < f.length; ++i) {
      const uint8_t byte = static_cast<uint8_t>(text[at + i]);
      inside = inside && byte >= f.low[i] && byte <= f.high[i];
    }
    if (!inside) continue;
    char32_t value = static_cast<uint8_t>(text[at]) & (f.length == 1 ? 0x7F : 0x7F >> f.length);
    for (size_t i = 1; i < f.length; ++i) value = value << 6 | (text[at + i] & 0x3F);
    return {value, static_cast<uint8_t>(f.length), true};
  }
  return {trampoline::replacementCharacter, 1, false};
}

std::string_view name(std::string_view line) {
  const std::string_view piece = line.substr(0, line.find(':'));
  size_t begin = piece.size(), end = 0;
  for (size_t at = 0; at < piece.size();) {
    const trampoline::utf8Char ch = decode(piece, at);
    if (!ch.valid || !trampoline::isWhiteSpace(ch.codepoint)) {
      if (begin == piece.size()) begin = at;
      end = at + ch.length;
    }
    at += ch.length;
  }
  return begin < end ? piece.substr(begin, end - begin) : std::string_view();
}

bool foldEqual(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const trampoline::utf8Char x = decode(a, i), y = decode(b, j);
    if (trampoline::simpleFold(x.codepoint) != trampoline::simpleFold(y.codepoint)) return false;
    i += x.length;
    j += y.length;
  }
  return i == a.size() && j == b.size();
}

bool nameEqual(std::string_view a, std::string_view b) {
  return foldEqual(name(a), name(b));
}

bool tokenByte(char c) {
  return std::string_view(
             "!#$%&'*+-.^_`|~0123456789abcdefghijklmnopqrstuvwxyz"
             "ABCDEFGHIJKLMNOPQRSTUVWXYZ")
             .find(c) != std::string_view::npos;
}

bool sendableValue(std::string_view value) {
  for (size_t at = 0; at < value.size();) {
    const trampoline::utf8Char ch = decode(value, at);
    if (!ch.valid || ch.codepoint > 0xFF) return false;
    at += ch.length;
  }
  return true;
}

bool refused(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0 || name(line).empty() ||
      line.size() > trampoline::maxHeaderLineBytes ||
      line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    return true;
  }
  for (char c : name(line)) {
    if (!tokenByte(c)) return true;
  }
  if (!sendableValue(line.substr(colon + 1))) return true;
  for (std::string_view auth : {"authorization", "x-api-key", "proxy-authorization"}) {
    if (foldEqual(name(line), auth)) return true;
  }
  return false;
}

struct set {
  std::vector<std::string> lines;
  int64_t dropped = 0;

  void offer(std::string_view line) {
    if (refused(line)) {
      ++dropped;
      return;
    }
    for (std::string& held : lines) {
      if (nameEqual(held, line)) {
        held = line;
        return;
      }
    }
    if (lines.size() < trampoline::maxHeaderLines) {
      lines.emplace_back(line);
    } else {
      ++dropped;
    }
  }

  void offerEachLine(std::string_view text) {
    for (size_t start = 0; start <= text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view piece = text.substr(start, end - start);
      start = end + 1;
      while (!piece.empty() &&
             std::string_view(" \t\r").find(piece.back()) != std::string_view::npos)
        piece.remove_suffix(1);
      while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t'))
        piece.remove_prefix(1);
      if (!piece.empty() && piece.size() < trampoline::maxHeaderLineBytes) offer(piece);
    }
  }
};

}  // namespace plain

// The free operations on one line, and on it with every held line, agree with the plain ones.
void checkAgainstPlain(std::string_view text, const headerSet& s) {
  const std::string_view name = trampoline::headerName(text), expected = plain::name(text);
  check(name == expected && (name.empty() || name.data() == expected.data()), "headerName");
  const bool admissible = trampoline::headerIsWellformed(text) && !trampoline::headerIsAuth(text);
  check(admissible == !plain::refused(text), "headerIsWellformed or headerIsAuth");
  const trampoline::headerLineFault fault = trampoline::headerLineFaultOf(text);
  check(fault.refused() == !admissible, "headerLineFaultOf");
  check(fault.position <= text.size(), "a fault past the end of the line");
  for (const std::string& line : s.lines) {
    check(trampoline::headerNameEqual(line, text) == plain::nameEqual(line, text),
          "headerNameEqual");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  headerSet s;
  plain::set model;
  while (input.remaining_bytes() > 0) {
    const bool multiline = input.ConsumeBool();
    const std::string text = input.ConsumeRandomLengthString(8192);
    checkAgainstPlain(text, s);
    const headerSet before = s;
    if (multiline) {
      s.addMultiline(text);
      model.offerEachLine(text);
    } else {
      model.offer(text);
      const bool refused = s.set(text).refused();
      check(refused == (s.dropped != before.dropped), "a refusal not answered as one");
      if (s.dropped == before.dropped) {
        bool held = false;
        for (const std::string& line : s.lines) held = held || line == text;
        check(held, "an admitted line is not held");
      } else {
        check(s.dropped == before.dropped + 1, "one refusal counted more than once");
        check(s.lines == before.lines, "a refused line changed the lines");
      }
    }
    check(s.dropped >= before.dropped, "dropped went down");
    check(s.lines.size() >= before.lines.size(), "a line was removed");
    check(s.lines == model.lines && s.dropped == model.dropped, "not what the plain rules do");
    checkInvariants(s);
  }
  // Written out and read back, a set gives its lines again, as addMultiline trims them
  // (blanks at the ends) and keeps them (shorter than 4096 bytes).
  headerSet reread;
  reread.addMultiline(s.join());
  check(reread.dropped == 0, "its own text was refused on reading");
  std::vector<std::string> kept;
  for (std::string_view line : s.lines) {
    line.remove_suffix(line.size() - (line.find_last_not_of(" \t") + 1));
    line.remove_prefix(line.find_first_not_of(" \t"));
    if (line.size() < trampoline::maxHeaderLineBytes) kept.emplace_back(line);
  }
  check(reread.lines == kept, "its own text read back gives other lines");
  return 0;
}
