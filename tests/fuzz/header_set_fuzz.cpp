// Drives a header set with set and addMultiline calls taken from the input, and checks the
// set's invariants after every call.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "headers/header_set.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  headerSet s;
  while (input.remaining_bytes() > 0) {
    const bool multiline = input.ConsumeBool();
    const std::string text = input.ConsumeRandomLengthString(8192);
    const headerSet before = s;
    if (multiline) {
      s.addMultiline(text);
    } else {
      s.set(text);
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
