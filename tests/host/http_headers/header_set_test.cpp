#include "http_headers/header_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trampoline {
namespace {

using lineList = std::vector<std::string>;

// A well-formed line "NAME: xxx..." of exactly `bytes` bytes.
std::string lineOfBytes(std::string_view name, size_t bytes) {
  std::string line = std::string(name) + ": ";
  line.resize(bytes, 'x');
  return line;
}

TEST(HeaderName, IsThePartBeforeTheFirstColonTrimmedOfWhiteSpace) {
  struct testCase {
    std::string_view line, name;
  };
  const testCase cases[] = {
      {"X-Foo: a: b", "X-Foo"},
      {"  X-FOO  : z", "X-FOO"},
      {"NoColon", "NoColon"},
      {" \t NoColon \r", "NoColon"},
      {":x", ""},
      {"   :x", ""},
      {"", ""},
      {"\v\xc2\xa0X\xe2\x80\x83Y\xe3\x80\x80\xc2\x85: v", "X\xe2\x80\x83Y"},  // U+2003 inside stays
      {"\xe2\x80\x8bX: v", "\xe2\x80\x8bX"},  // zero width space is not White_Space
      {"\xc2X: v", "\xc2X"},                  // an invalid byte stops the trim
      {" X\xc2 : v", "X\xc2"},
      {"\xc2\xa0\xc2: v", "\xc2"},
      {"X\xc2\xa0\xe3\x80\x80\xc2\xa0: v", "X"},      // several white spaces at the end
      {"X\x80\xe3\x80\x80: v", "X\x80"},              // a stray continuation byte stays
      {"X\xe3\x80\x80\x80: v", "X\xe3\x80\x80\x80"},  // ... and so does what it follows
      {"X\xa0: v", "X\xa0"},                          // half of U+00A0 is not white space
      {"\xe3\x80\x80\xe3\x80\x80: v", ""},
  };
  for (const testCase& c : cases) {
    EXPECT_EQ(headerName(c.line), c.name) << c.line;
  }
}

TEST(HeaderSet, RefusesTheAuthNamesInAnyLetterCaseAndNoOther) {
  for (std::string_view auth : {"Authorization: Bearer t", "PROXY-Authorization:", "X-Api-Key: k",
                                " authorization : x", "X-API-KEY: k"}) {
    EXPECT_EQ(headerSet().set(auth).fault.kind, headerFaultKind::authBearing) << auth;
  }
  for (std::string_view plain : {"authorization-x: y", "X-Api-Keys: k", "Auth: x", "x-api-key2:"}) {
    EXPECT_FALSE(headerSet().set(plain).refused()) << plain;
  }
}

TEST(HeaderLineFault, NamesTheFirstReasonAndTheByteAtFault) {
  using enum headerFaultKind;
  struct testCase {
    std::string line;
    headerFaultKind fault;
    size_t position;
  };
  const testCase cases[] = {
      {"X-Team: 1", none, 0},
      {"X-Empty:", none, 0},
      {" \xc2\xa0X-Team\xc2\xa0 : v", none, 0},  // White_Space around the name is trimmed
      {"X-Team: Gr\xc3\xbc\xc3\x9f"
       "e",
       none, 0},                          // Latin-1 letters are sendable
      {"X-Team: a\x01\x7f\tb", none, 0},  // and so are control bytes but NUL, CR and LF
      {"!#$%&'*+-.^_`|~09azAZ: v", none, 0},
      {lineOfBytes("X-Long", 4096), none, 0},
      {lineOfBytes("X-Long", 4097), tooLong, 4096},
      {lineOfBytes("X Long", 4097), tooLong, 4096},
      {std::string("X-Team: a\0b", 11), nulByte, 9},
      {std::string("X\0: a", 6), nulByte, 1},
      {std::string("NoColon\0", 8), nulByte, 7},
      {"X-Team: a\rb", lineBreak, 9},
      {"X\n: a", lineBreak, 1},
      {"NoColon", noColon, 0},
      {"X-Api-Key=sk-ant-api03-secret", noColon, 0},
      {"X-Api-Key\xef\xbc\x9ask-ant", noColon, 0},  // a full-width colon is no colon
      {"X-Api-Key\xc0\xbask-ant", noColon, 0},      // nor is the overlong form of one
      {"", noColon, 0},
      {":x", emptyName, 0},
      {" \xe3\x80\x80 :x", emptyName, 0},
      {"X Team: 1", nameNotToken, 1},
      {"  X-\xc3\x9cn\xc3\xaf: 1", nameNotToken, 4},
      {"X(1): v", nameNotToken, 1},
      {"X\x7f: v", nameNotToken, 1},
      {"\xe2\x80\x8bX: v", nameNotToken, 0},  // zero width space is not trimmed
      {"X-Team: \xe6\x97\xa5\xe6\x9c\xac", valueBeyondLatin1, 8},
      {"X-Team: ok \xc4\x80", valueBeyondLatin1, 11},  // U+0100, the first beyond Latin-1
      {"X-Team: ok \xc3\xbf", none, 0},                // U+00FF, the last of it
      {"X-Team: \xf0\x9f\x98\x80", valueBeyondLatin1, 8},
      {"X-Team: a\xff", valueInvalidUtf8, 9},
      {"X-Team: \xc0\xba", valueInvalidUtf8, 8},
      {"X-Team: \xc3", valueInvalidUtf8, 8},
      {"Authorization: Bearer t", authBearing, 0},
      {" proxy-authorization :", authBearing, 0},
      {"Authorization: Bearer \xe6\x97\xa5", valueBeyondLatin1, 22},  // form comes first
  };
  for (const testCase& c : cases) {
    headerSet s;
    const headerAnswer answer = s.set(c.line);
    const headerLineFault& fault = answer.fault;
    EXPECT_EQ(answer.what, c.fault == none ? admission::appended : admission::refused) << c.line;
    EXPECT_EQ(fault.kind, c.fault) << c.line;
    EXPECT_EQ(fault.position, c.position) << c.line;
    // Every fault but the bound and the ones of the line as a whole blames a byte.
    EXPECT_EQ(fault.located, fault.refused() && c.fault != tooLong && c.fault != noColon &&
                                 c.fault != emptyName && c.fault != authBearing)
        << c.line;
    EXPECT_EQ(s.lines.size(), c.fault == none ? 1u : 0u) << c.line;
    EXPECT_EQ(s.dropped, c.fault == none ? 0 : 1) << c.line;
  }
}

TEST(HeaderSet, AdmitsReplacesInPlaceAndKeepsTheTextAsGiven) {
  headerSet s;
  const auto answered = [&s](std::string_view line, admission what, size_t slot) {
    const headerAnswer answer = s.set(line);
    EXPECT_EQ(answer.what, what) << line;
    EXPECT_EQ(answer.slot, slot) << line;
  };
  answered("X-Foo: a", admission::appended, 0);
  answered("x-foo: b", admission::replaced, 0);
  EXPECT_EQ(s.lines, (lineList{"x-foo: b"}));
  answered("X-Bar: 1", admission::appended, 1);
  answered("  X-FOO  : z", admission::replaced, 0);
  answered("X-Empty:", admission::appended, 2);
  answered("x-bar: 1", admission::replaced, 1);
  answered("x-bar: 1", admission::replaced, 1);  // the same text again: still a replacement
  answered("X-Bar: 1", admission::replaced, 1);
  EXPECT_EQ(s.lines, (lineList{"  X-FOO  : z", "X-Bar: 1", "X-Empty:"}));
  EXPECT_EQ(s.dropped, 0);
  EXPECT_EQ(s.join(), "  X-FOO  : z\nX-Bar: 1\nX-Empty:");
}

TEST(HeaderSet, RefusesMalformedAndAuthBearingLinesBeforeAnyReplacement) {
  headerSet s;
  s.set("X-Foo: a");
  const std::string_view refused[] = {
      ":x",
      " :x",
      "NoColon",
      "X-Foo: a\rb",
      "X-Foo: a\nb",
      "Authorization: Bearer sk",
      "PROXY-Authorization:",
      "X-Api-Key",
      "x-api-\xe2\x84\xaa"
      "ey: k",
  };
  int64_t expected = 0;
  for (std::string_view line : refused) {
    s.set(line);
    EXPECT_EQ(s.dropped, ++expected) << line;
  }
  EXPECT_EQ(s.lines, (lineList{"X-Foo: a"}));
  s.set("authorization-x: y");
  EXPECT_EQ(s.lines, (lineList{"X-Foo: a", "authorization-x: y"}));
  EXPECT_EQ(s.dropped, expected);
}

TEST(HeaderSet, LineLengthLimitIs4096Bytes) {
  headerSet s;
  const std::string longest = lineOfBytes("X-Long", 4096);
  s.set(longest);
  s.set(lineOfBytes("X-Longer", 4097));
  EXPECT_EQ(s.lines, (lineList{longest}));
  EXPECT_EQ(s.dropped, 1);
}

TEST(HeaderSet, ThirtyTwoNamesAtMostButReplacementStillWorks) {
  headerSet s;
  for (int i = 0; i < 32; ++i) s.set("H" + std::to_string(i) + ": v");
  const lineList full = s.lines;
  s.set("H32: v");
  EXPECT_EQ(s.dropped, 1);
  EXPECT_EQ(s.lines, full);
  s.set("h5: replaced");
  s.set("h5: replaced");  // the same text again: still a replacement, not a refusal
  EXPECT_EQ(s.dropped, 1);
  ASSERT_EQ(s.lines.size(), 32u);
  EXPECT_EQ(s.lines[5], "h5: replaced");
  EXPECT_EQ(s.lines[4], "H4: v");
  EXPECT_EQ(s.lines[6], "H6: v");
}

TEST(HeaderSet, NamesCompareWithoutCaseAndOnlyTokenNamesAreAdmitted) {
  headerSet s;
  s.set("X-Api-K: 1");
  s.set("x-api-k: 2");
  // Names that fold to an admitted one but are no HTTP token: Kelvin sign, invalid byte,
  // long s.
  s.set("x-api-\xe2\x84\xaa: 3");
  s.set("X-\xff: a");
  s.set("\xc5\xbf: long s");
  s.set("S: capital s");
  s.set("s: small s");
  // Two names of one FNV-1a hash (0x121cb5e60ffa1301) once folded: the bytes tell them apart.
  s.set("rh2tjbfxne0gh: one");
  s.set("XC4X4SXF1Q2GE: the other");
  EXPECT_EQ(s.lines, (lineList{"x-api-k: 2", "s: small s", "rh2tjbfxne0gh: one",
                               "XC4X4SXF1Q2GE: the other"}));
  EXPECT_EQ(s.dropped, 3);
}

TEST(HeaderSet, ReplacedAndCopiedSetsStillFindTheirNames) {
  headerSet s;
  s.set("X-A: 1");
  s.set("x-a: 2");
  s.set("X-A : 3");
  for (int i = 0; i < 31; ++i) s.set("H" + std::to_string(i) + ": v");
  headerSet copy = s;
  copy.set("h30: copied");
  copy.set("x-a: 4");
  copy.set("H31: v");
  EXPECT_EQ(copy.lines.size(), 32u);
  EXPECT_EQ(copy.lines.front(), "x-a: 4");
  EXPECT_EQ(copy.lines.back(), "h30: copied");
  EXPECT_EQ(copy.dropped, 1);
  EXPECT_EQ(s.lines.front(), "X-A : 3");
  EXPECT_EQ(s.dropped, 0);
}

TEST(HeaderSet, AddMultilineTrimsSkipsAndOffersEachPiece) {
  headerSet s;
  const std::string pieces[] = {
      "A: 1\r",
      "\r",
      "  B: 2 \t\r",
      "\t ",
      "\rC: 3",
      "Authorization: Bearer sk",
      lineOfBytes("X-Max", 4096),
      lineOfBytes("X-Fits", 4095),
      " a: 9  ",
  };
  std::string text;
  for (const std::string& piece : pieces) text += (text.empty() ? "" : "\n") + piece;
  s.addMultiline(text);
  EXPECT_EQ(s.lines, (lineList{"a: 9", "B: 2", lineOfBytes("X-Fits", 4095)}));
  EXPECT_EQ(s.dropped, 2);
}

TEST(HeaderSet, AddMultilineEdgeCases) {
  headerSet s;
  s.addMultiline("X: 1\n");
  s.addMultiline("\n\n");
  EXPECT_EQ(s.lines, (lineList{"X: 1"}));
  EXPECT_EQ(s.dropped, 0);

  // Vertical tab and U+00A0 are White_Space for the name, but not trimmed from the piece.
  s.addMultiline("\vY: 1\n\xc2\xa0Z: 1");
  EXPECT_EQ(s.lines, (lineList{"X: 1", "\vY: 1", "\xc2\xa0Z: 1"}));
  s.addMultiline("Y: 2\nZ: 2");
  EXPECT_EQ(s.lines, (lineList{"X: 1", "Y: 2", "Z: 2"}));
  EXPECT_EQ(s.dropped, 0);
}

TEST(HeaderSet, JoinOfEmptyAndSingleSets) {
  headerSet s;
  EXPECT_EQ(s.join(), "");
  s.set("X: 1");
  EXPECT_EQ(s.join(), "X: 1");
  headerSet round;
  s.set("Y:");
  round.addMultiline(s.join());
  EXPECT_EQ(round.lines, s.lines);
}

}  // namespace
}  // namespace trampoline
