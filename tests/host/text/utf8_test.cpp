/*
 * Pins down the UTF-8 decoder, forwards and from the end, then the encoder and the count of UTF-16
 * units. The forward decoder is checked against a written table first and then serves as the
 * reference for decodeLastUtf8 and encodeUtf8, so when several tests fail, its table is the one to
 * look at first.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trampoline {
namespace {

// The characters of a text as "U+XXXX" for valid ones and "bad" for a byte read as U+FFFD.
std::vector<std::string> readAll(std::string_view text) {
  std::vector<std::string> out;
  // The step is the length the decoder reports, so a wrong length shows up as wrong characters
  // after it.
  for (size_t at = 0; at < text.size();) {
    utf8Char ch = decodeUtf8(text, at);
    if (ch.valid) {
      // Room enough: even a full 32-bit value takes 11 bytes with "U+" and the terminator.
      char buf[16];
      snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(ch.codepoint));
      out.emplace_back(buf);
    } else {
      // A bad byte uses up only itself, so reading resumes at the very next byte. Only `valid`
      // tells it from an encoded U+FFFD.
      EXPECT_EQ(ch.codepoint, replacementCharacter);
      EXPECT_EQ(ch.length, 1);
      out.emplace_back("bad");
    }
    at += ch.length;
  }
  return out;
}

TEST(DecodeUtf8, ReadsWellFormedSequencesAndEachOtherByteAsReplacement) {
  struct testCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> chars;
  };
  // Bad sequences are not skipped whole. E0 9F BF would spell U+07FF in three bytes where two
  // suffice, so each of its bytes is bad; in C3 C3 A9 only the first byte is, and the rest reads
  // as U+00E9.
  const testCase cases[] = {
      {"ASCII and NUL", std::string("a\0", 2), {"U+0061", "U+0000"}},
      {"two bytes", "\xc3\xa9", {"U+00E9"}},
      {"three bytes", "\xe2\x82\xac", {"U+20AC"}},
      {"four bytes", "\xf0\x9f\x98\x80", {"U+1F600"}},
      {"edges of the ranges",
       "\xc2\x80\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf",
       {"U+0080", "U+D7FF", "U+E000", "U+10FFFF"}},
      {"an encoded U+FFFD is valid", "\xef\xbf\xbd", {"U+FFFD"}},
      {"stray continuation byte",
       "\x80"
       "a",
       {"bad", "U+0061"}},
      {"overlong two bytes", "\xc0\x80", {"bad", "bad"}},
      {"overlong two bytes, C1", "\xc1\xbf", {"bad", "bad"}},
      {"overlong three bytes", "\xe0\x9f\xbf", {"bad", "bad", "bad"}},
      {"overlong four bytes", "\xf0\x8f\xbf\xbf", {"bad", "bad", "bad", "bad"}},
      {"surrogate", "\xed\xa0\x80", {"bad", "bad", "bad"}},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", {"bad", "bad", "bad", "bad"}},
      {"lead bytes that never occur", "\xf5\xff\xfe", {"bad", "bad", "bad"}},
      {"cut at the end", "\xe2\x82", {"bad", "bad"}},
      {"cut before ASCII",
       "\xf0\x9f\x98"
       "A",
       {"bad", "bad", "bad", "U+0041"}},
      {"cut before a new sequence", "\xc3\xc3\xa9", {"bad", "U+00E9"}},
  };
  for (const testCase& c : cases) {
    EXPECT_EQ(readAll(c.bytes), c.chars) << c.what;
  }
}

TEST(DecodeLastUtf8, AgreesWithReadingFromTheStart) {
  // Every text of up to five bytes drawn from ASCII, the edges of the continuation range
  // and lead bytes of every kind, valid or not.
  const uint8_t alphabet[] = {0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                              0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  std::vector<std::string> texts = {""};
  for (size_t length = 1; length <= 5; ++length) {
    // Taken before the inner loop appends, so that a pass walks only the texts of earlier passes;
    // the size check then picks those exactly one byte shorter. In all, 17 bytes in up to five
    // places give about 1.5 million texts.
    const size_t shorter = texts.size();
    for (size_t i = 0; i < shorter; ++i) {
      if (texts[i].size() != length - 1) continue;
      for (uint8_t byte : alphabet) texts.push_back(texts[i] + static_cast<char>(byte));
    }
  }
  for (const std::string& text : texts) {
    if (text.empty()) continue;
    utf8Char last{};
    // Leaves `last` as the final character of a forward reading. For E2 82 that is the lone 82
    // with length 1, and reading backwards must say the same.
    for (size_t at = 0; at < text.size(); at += last.length) last = decodeUtf8(text, at);
    const utf8Char back = decodeLastUtf8(text);
    ASSERT_EQ(back.codepoint, last.codepoint) << ::testing::PrintToString(text);
    ASSERT_EQ(back.length, last.length) << ::testing::PrintToString(text);
    ASSERT_EQ(back.valid, last.valid) << ::testing::PrintToString(text);
  }
}

TEST(EncodeUtf8, EveryCharacterReadsBackAsItself) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are no characters in UTF-8 and the decoder refuses them, so they cannot read
    // back.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    char bytes[maxUtf8Length];
    const size_t length = encodeUtf8(c, bytes);
    const utf8Char ch = decodeUtf8(std::string_view(bytes, length), 0);
    ASSERT_TRUE(ch.valid && ch.codepoint == c && ch.length == length)
        << std::hex << static_cast<uint32_t>(c);
  }
}

}  // namespace
}  // namespace trampoline

namespace trampoline {
namespace {

// One unit up to U+FFFF, two beyond, one U+FFFD for each byte that begins no character.
TEST(Utf16Length, CountsTheUnitsTheSystemWouldMake) {
  // Units are neither bytes nor characters: the three bytes of U+65E5 count 1, the four of U+1F600
  // count 2 as a surrogate pair.
  const struct {
    std::string_view text;
    size_t units;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"\xC3\xBC", 1},          // U+00FC
      {"\xE6\x97\xA5", 1},      // U+65E5
      {"\xF0\x9F\x98\x80", 2},  // U+1F600
      {"\xFF\xFE", 2},
      {"\xE6\x97", 2},  // cut short: each byte on its own
  };
  for (const auto& c : cases) EXPECT_EQ(utf16Length(c.text), c.units) << c.text;
}

}  // namespace
}  // namespace trampoline
