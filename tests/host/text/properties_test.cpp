/*
 * Checks the character property lookups twice: by short hand-picked lists that need no data, and
 * by comparing every code point from 0 to 0x10FFFF with the Unicode data files. The AgainstTheData
 * tests share readLines, which splits a file into trimmed fields; each test builds its own tables
 * from those rows and then asks the lookup about one code point after another. A file that cannot
 * be opened fails the test at once, since there would be nothing to compare with.
 */
#include "text/properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace trampoline {
namespace {

TEST(SimpleFold, FollowsTheCommonAndSimpleMappings) {
  struct testCase {
    char32_t from, to;
  };
  // 0x10FFFF is the last code point; 0x110000 and 0xFFFFFFFF are none, and the lookup must hand
  // them back unchanged instead of reading past its tables.
  const testCase cases[] = {
      {U'A', U'a'},         {U'a', U'a'},         {U'Z', U'z'},
      {U'[', U'['},         {0x212A, U'k'},                          // KELVIN SIGN
      {0x017F, U's'},                                                // LATIN SMALL LETTER LONG S
      {0x03A3, 0x03C3},     {0x03C2, 0x03C3},     {0x03C3, 0x03C3},  // the sigmas
      {0x00B5, 0x03BC},                                              // MICRO SIGN
      {0x1E9E, 0x00DF},  // CAPITAL SHARP S: the simple folding, not "ss"
      {0x00DF, 0x00DF},  // sharp s has only a full folding
      {0x0130, 0x0130},  // capital I with dot: only full and Turkic foldings
      {0x0100, 0x0101},     {0x0101, 0x0101},     {0x012E, 0x012F},  // alternating pairs
      {0xAB70, 0x13A0},     {0x13F8, 0x13F0},    // Cherokee folds to the capitals
      {0x10400, 0x10428},   {0x1E921, 0x1E943},  // above the Basic Multilingual Plane
      {0x10FFFF, 0x10FFFF}, {0x110000, 0x110000}, {0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const testCase& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(simpleFold(c.from)), static_cast<uint32_t>(c.to))
        << std::hex << static_cast<uint32_t>(c.from);
  }
}

TEST(IsWhiteSpace, IsExactlyTheProperty) {
  for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028,
                     0x2029, 0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(isWhiteSpace(c)) << std::hex << static_cast<uint32_t>(c);
  }
  // 0x08 and 0x0E lie just outside the run 0x09 to 0x0D, so an end that is off by one shows.
  // 0x10020 would pass for the space 0x20 if the lookup cut it to 16 bits.
  for (char32_t c : {0x00, 0x08, 0x0E, 0x1F, 0x21, 0x84, 0x86, 0x9F, 0x180E, 0x200B, 0x2030, 0x205E,
                     0x2060, 0xFEFF, 0x3001, 0x10020, 0x110000}) {
    EXPECT_FALSE(isWhiteSpace(c)) << std::hex << static_cast<uint32_t>(c);
  }
}

TEST(IsPrintable, IsLettersMarksNumbersPunctuationSymbolsAndTheSpace) {
  for (char32_t c : {0x20, 0x21, 0x41, 0x7E, 0xE9, 0x0301, 0x3400, 0x4DBF, 0xFFFC, 0xFFFD, 0x1F600,
                     0x20000, 0x2A6DF, 0x31350, 0x212A}) {
    EXPECT_TRUE(isPrintable(c)) << std::hex << static_cast<uint32_t>(c);
  }
  // 0x2A6E0 follows 0x2A6DF, which the list above expects to be printable, so the pair pins down
  // the end of that range. 0xA0 and 0x3000 are spaces too, but of the spaces only U+0020 is
  // printable.
  for (char32_t c : {0x00, 0x1F, 0x7F, 0x85, 0xA0, 0x0378, 0x200B, 0x2028, 0x3000, 0xE000, 0xFEFF,
                     0xFFFE, 0xFFFF, 0x2A6E0, 0xE0001, 0xF0000, 0x10FFFF, 0x110000}) {
    EXPECT_FALSE(isPrintable(c)) << std::hex << static_cast<uint32_t>(c);
  }
}

// Every code point against the data files the tables are made from (tools/unicode-data),
// which checks the lookups as well as the tables (the generator's own test checks only that
// the tables are up to date).
class AgainstTheData : public ::testing::Test {
 protected:
  static constexpr const char* dir = UNICODE_DATA_DIR;

  static bool readLines(const char* name, std::vector<std::vector<std::string>>& rows) {
    std::ifstream in(std::string(dir) + name);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
      line = line.substr(0, line.find('#'));
      if (line.find(';') == std::string::npos) continue;
      std::vector<std::string> fields;
      std::stringstream parts(line);
      for (std::string field; std::getline(parts, field, ';');) {
        // A field that is empty or all spaces ends up empty: the first erase gets npos as its
        // length and clears it, and in the second npos + 1 wraps round to 0.
        field.erase(0, field.find_first_not_of(' '));
        field.erase(field.find_last_not_of(' ') + 1);
        fields.push_back(field);
      }
      rows.push_back(fields);
    }
    return true;
  }
  static char32_t hex(const std::string& text) { return std::stoul(text, nullptr, 16); }
};

TEST_F(AgainstTheData, FoldingOfEveryCodePoint) {
  std::vector<std::vector<std::string>> rows;
  ASSERT_TRUE(readLines("CaseFolding.txt", rows)) << dir << "CaseFolding.txt";
  std::map<char32_t, char32_t> folds;
  for (const auto& row : rows) {
    // C and S together make up the simple folding; F rows give several characters and T rows are
    // for Turkic languages, so neither may enter the map.
    if (row[1] == "C" || row[1] == "S") folds[hex(row[0])] = hex(row[2]);
  }
  // A file that opened but was misread would leave few entries, and the loop below would blame the
  // lookup for it.
  ASSERT_GT(folds.size(), 1000u);
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    auto it = folds.find(c);
    // A code point without a row folds to itself. ASSERT stops at the first difference instead of
    // printing up to 1,114,112 of them.
    ASSERT_EQ(static_cast<uint32_t>(simpleFold(c)),
              static_cast<uint32_t>(it == folds.end() ? c : it->second))
        << std::hex << static_cast<uint32_t>(c);
  }
}

TEST_F(AgainstTheData, PrintableAndWhiteSpaceOfEveryCodePoint) {
  std::vector<std::vector<std::string>> data, props;
  ASSERT_TRUE(readLines("UnicodeData.txt", data)) << dir << "UnicodeData.txt";
  ASSERT_TRUE(readLines("PropList.txt", props)) << dir << "PropList.txt";
  std::vector<bool> printable(0x110000), white(0x110000);
  for (size_t i = 0; i < data.size(); ++i) {
    char32_t first = hex(data[i][0]), last = first;
    // Large ranges are given as two rows, First and Last, such as 0x3400 and 0x4DBF. The second
    // row is consumed here, so that the loop does not take it for a single character.
    if (data[i][1].find(", First>") != std::string::npos) last = hex(data[++i][0]);
    if (std::string("LMNPS").find(data[i][2][0]) == std::string::npos) continue;
    for (char32_t c = first; c <= last; ++c) printable[c] = true;
  }
  // The space is of category Zs, which the loop leaves out with the other separators.
  printable[0x20] = true;
  for (const auto& row : props) {
    if (row[1] != "White_Space") continue;
    size_t dots = row[0].find("..");
    char32_t first = hex(row[0].substr(0, dots));
    char32_t last = dots == std::string::npos ? first : hex(row[0].substr(dots + 2));
    for (char32_t c = first; c <= last; ++c) white[c] = true;
  }
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    ASSERT_EQ(isPrintable(c), printable[c]) << std::hex << static_cast<uint32_t>(c);
    ASSERT_EQ(isWhiteSpace(c), white[c]) << std::hex << static_cast<uint32_t>(c);
  }
}

// The characters a URL never holds, against the same files: Bidi_Control, White_Space from
// U+0080, Default_Ignorable_Code_Point, and the look-alikes (the <wide> and <small> forms of
// @ / : ? #, the fraction and division slashes, the typographic quotes).
TEST_F(AgainstTheData, MisleadingInAURLOfEveryCodePoint) {
  std::vector<std::vector<std::string>> data, props, derived;
  ASSERT_TRUE(readLines("UnicodeData.txt", data)) << dir << "UnicodeData.txt";
  ASSERT_TRUE(readLines("PropList.txt", props)) << dir << "PropList.txt";
  ASSERT_TRUE(readLines("DerivedCoreProperties.txt", derived))
      << dir << "DerivedCoreProperties.txt";
  std::vector<bool> misleading(0x110000);
  std::map<char32_t, char> delimiters{{0x2044, '/'}, {0x2215, '/'}};
  const auto mark = [&](const std::vector<std::vector<std::string>>& rows, const char* property,
                        char32_t from) {
    for (const auto& row : rows) {
      if (row[1] != property) continue;
      const size_t dots = row[0].find("..");
      const char32_t first = hex(row[0].substr(0, dots));
      const char32_t last = dots == std::string::npos ? first : hex(row[0].substr(dots + 2));
      // The lower limit matters for White_Space: with from at 0x80 the range 0009..000D gives a
      // start beyond its end and the loop does not run, so ASCII white space stays unmarked.
      for (char32_t c = std::max(first, from); c <= last; ++c) misleading[c] = true;
    }
  };
  mark(props, "Bidi_Control", 0);
  mark(props, "White_Space", 0x80);
  mark(derived, "Default_Ignorable_Code_Point", 0);
  for (const auto& row : data) {
    for (const char* form : {"<wide> ", "<small> "}) {
      // Only a form of exactly one character counts; a further space in the field means that more
      // code points follow.
      if (row[5].rfind(form, 0) != 0 || row[5].find(' ', strlen(form)) != std::string::npos)
        continue;
      const char target = static_cast<char>(hex(row[5].substr(strlen(form))));
      if (std::string_view("@/:?#").find(target) != std::string_view::npos)
        delimiters[hex(row[0])] = target;
    }
  }
  // Two slashes from the start, five wide forms and four small ones, as there is no small slash: 2
  // + 5 + 4 = 11.
  ASSERT_EQ(delimiters.size(), 11u);
  for (const auto& [c, delimiter] : delimiters) misleading[c] = true;
  for (char32_t c = 0x2018; c <= 0x201F; ++c) misleading[c] = true;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    ASSERT_EQ(misleadsInURL(c), misleading[c]) << std::hex << static_cast<uint32_t>(c);
    const auto found = delimiters.find(c);
    ASSERT_EQ(lookalikeDelimiter(c), found == delimiters.end() ? '\0' : found->second)
        << std::hex << static_cast<uint32_t>(c);
  }
  // The characters of the attacks that reorder source text, and invisible ones a hand list
  // missed, are among them; letters of international host names are not.
  for (char32_t c : {0x2066, 0x2067, 0x2068, 0x2069, 0x061C, 0x00AD, 0x034F, 0x180E, 0xE0001})
    EXPECT_TRUE(misleadsInURL(c)) << std::hex << static_cast<uint32_t>(c);
  // 0x110000 lies past the last code point and must give false as well.
  for (char32_t c : {0xE9, 0xFC, 0x4E2D, 0x0430, 0x3002, 0xFF0E, 0x110000})
    EXPECT_FALSE(misleadsInURL(c)) << std::hex << static_cast<uint32_t>(c);
}

}  // namespace
}  // namespace trampoline
