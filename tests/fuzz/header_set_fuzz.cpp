// Drives a header set with set and addMultiline calls taken from the input, and checks the
// set's invariants after every call, and that it does exactly what a plain, slow reading of
// the rules does.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "http_headers/header_set.h"
#include "text/fold_equal.h"
#include "text/properties.h"
#include "text/utf8.h"

namespace {

using trampoline::headerSet;

void check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "header set invariant broken: %s\n", what);
    abort();
  }
}

void checkLine(const std::string& line) {
  check(line.size() <= trampoline::maxHeaderLineBytes, "a line longer than 4096 bytes");
  check(line.find_first_of("\r\n") == std::string::npos, "a CR or LF in a line");
  check(!headerSet().set(line).refused(), "a line an empty set refuses");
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

bool refused(std::string_view line, std::string_view line_name) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0 || line_name.empty() ||
      line.size() > trampoline::maxHeaderLineBytes ||
      line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    return true;
  }
  for (char c : line_name) {
    if (!tokenByte(c)) return true;
  }
  if (!sendableValue(line.substr(colon + 1))) return true;
  for (std::string_view auth : {"authorization", "x-api-key", "proxy-authorization"}) {
    if (foldEqual(line_name, auth)) return true;
  }
  return false;
}

// Each held line keeps its plain name beside it, so that offering a line costs what that
// line is long, not what the whole set is.
struct set {
  std::vector<std::string> lines;
  std::vector<std::string> names;
  int64_t dropped = 0;
  std::vector<size_t> touched;  // the places the last offers wrote

  void offer(std::string_view line, std::string_view line_name) {
    if (refused(line, line_name)) {
      ++dropped;
      return;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      if (foldEqual(names[i], line_name)) {
        lines[i] = line;
        names[i] = line_name;
        touched.push_back(i);
        return;
      }
    }
    if (lines.size() < trampoline::maxHeaderLines) {
      touched.push_back(lines.size());
      lines.emplace_back(line);
      names.emplace_back(line_name);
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
      if (!piece.empty() && piece.size() < trampoline::maxHeaderLineBytes) {
        offer(piece, name(piece));
      }
    }
  }
};

std::u32string folded(std::string_view text) {
  std::u32string out;
  for (size_t at = 0; at < text.size();) {
    const trampoline::utf8Char ch = decode(text, at);
    out.push_back(trampoline::simpleFold(ch.codepoint));
    at += ch.length;
  }
  return out;
}

}  // namespace plain

// Once per input, on a set that holds what the model holds: every line is admissible and no
// two share a name. The names are folded once and sorted, rather than compared in pairs.
void checkInvariants(const headerSet& s, const plain::set& model) {
  check(s.lines.size() <= trampoline::maxHeaderLines, "more than 32 lines");
  std::vector<std::u32string> names;
  for (size_t i = 0; i < s.lines.size(); ++i) {
    checkLine(s.lines[i]);
    names.push_back(plain::folded(model.names[i]));
  }
  std::sort(names.begin(), names.end());
  check(std::adjacent_find(names.begin(), names.end()) == names.end(),
        "two lines with equal names");
}

// The free operations on one line agree with the plain ones, and so does the comparison of
// its name with two held lines: the one the model finds of the same name, if any, and the
// latest. (Each comparison folds the whole held line's name, so comparing with every held
// line would make a step cost what the whole set is long.) The set holds what the model
// holds (checked after the step before). Gives the line's plain name, for the model's step.
std::string_view checkAgainstPlain(std::string_view text, const headerSet& s,
                                   const plain::set& model) {
  const std::string_view name = trampoline::headerName(text), expected = plain::name(text);
  check(name == expected && (name.empty() || name.data() == expected.data()), "headerName");
  const trampoline::headerLineFault fault = headerSet().set(text).fault;
  check(fault.refused() == plain::refused(text, expected), "the answer of an empty set");
  check(fault.position <= text.size(), "a fault past the end of the line");
  if (s.lines.empty()) return expected;
  size_t same = 0;
  while (same < s.lines.size() && !plain::foldEqual(model.names[same], expected)) ++same;
  for (size_t i : {same, s.lines.size() - 1}) {
    if (i == s.lines.size()) continue;
    check(trampoline::foldEqual(trampoline::headerName(s.lines[i]), name) ==
              plain::foldEqual(model.names[i], expected),
          "the folded comparison of names");
  }
  return expected;
}

}  // namespace

// Each step checks only what it can have changed, so that an input costs what it is long;
// the whole set is checked once at the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  headerSet s;
  plain::set model;
  while (input.remaining_bytes() > 0) {
    const bool multiline = input.ConsumeBool();
    const std::string text = input.ConsumeRandomLengthString(4200);
    const std::string_view text_name = checkAgainstPlain(text, s, model);
    const size_t lines_before = s.lines.size();
    const int64_t dropped_before = s.dropped;
    model.touched.clear();
    if (multiline) {
      s.addMultiline(text);
      model.offerEachLine(text);
    } else {
      model.offer(text, text_name);
      const bool refused = s.set(text).refused();
      check(refused == (s.dropped != dropped_before), "a refusal not answered as one");
      if (s.dropped == dropped_before) {
        check(!model.touched.empty() && s.lines[model.touched.front()] == text,
              "an admitted line is not held in its place");
      } else {
        check(s.dropped == dropped_before + 1, "one refusal counted more than once");
        check(s.lines.size() == lines_before, "a refused line changed the lines");
      }
    }
    check(s.dropped >= dropped_before, "dropped went down");
    check(s.lines.size() >= lines_before, "a line was removed");
    check(s.lines.size() == model.lines.size() && s.dropped == model.dropped,
          "not what the plain rules do");
    for (size_t i : model.touched) {
      check(s.lines[i] == model.lines[i], "not what the plain rules do");
      checkLine(s.lines[i]);
    }
  }
  check(s.lines == model.lines, "not what the plain rules do");
  checkInvariants(s, model);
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
