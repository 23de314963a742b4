#include "checker/character_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "text/properties.h"

namespace trampoline::checker {
namespace {

std::vector<std::vector<std::string>> rowsOf(const char* name) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(std::string(UNICODE_DATA_DIR) + name);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string>& fields = rows.emplace_back();
    std::stringstream parts(line);
    for (std::string field; std::getline(parts, field, ';');) fields.push_back(field);
  }
  return rows;
}

// The names the data files give: UnicodeData.txt's own, and a control's first control
// alias from NameAliases.txt.
std::map<char32_t, std::string> namesOfTheData() {
  std::map<char32_t, std::string> names;
  for (const auto& row : rowsOf("UnicodeData.txt")) {
    if (row[1].front() != '<') names[std::stoul(row[0], nullptr, 16)] = row[1];
  }
  for (const auto& row : rowsOf("NameAliases.txt")) {
    if (row[2] == "control") names.emplace(std::stoul(row[0], nullptr, 16), row[1]);
  }
  return names;
}

// Every character the URL rule refuses is named as Unicode names it, unless Unicode leaves
// it unassigned; no other character has a name here.
TEST(CharacterName, NamesEveryRefusedCharacterAsTheDataDoes) {
  const std::map<char32_t, std::string> names = namesOfTheData();
  ASSERT_GT(names.size(), 30000u);
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const auto found = names.find(c);
    const std::string expected = misleadsInURL(c) && found != names.end() ? found->second : "";
    ASSERT_EQ(characterName(c), expected) << std::hex << static_cast<uint32_t>(c);
  }
  EXPECT_EQ(characterName(0x0085), "NEXT LINE");
  EXPECT_EQ(characterName(0x2067), "RIGHT-TO-LEFT ISOLATE");
  EXPECT_EQ(characterName(0xE0100), "VARIATION SELECTOR-17");
  EXPECT_EQ(characterName(0xFF20), "FULLWIDTH COMMERCIAL AT");
  EXPECT_EQ(characterName(0x2065), "");  // unassigned, though invisible
}

}  // namespace
}  // namespace trampoline::checker
