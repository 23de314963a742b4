/*
 * Compares the parts of one line with a small table of look-alike characters and with the known
 * keys and allowed env names, giving a hint for each match. Positions are bytes of the whole line
 * counted from 1, so a part that is not empty has to be a view into that line. An empty part
 * matches nothing, which is how a caller leaves a check out.
 */
#include "checker/hints.h"

#include <iterator>

#include "config/config.h"
#include "config/env_allowlist.h"

namespace trampoline::checker {
namespace {

struct lookalike {
  std::string_view bytes;
  hintKind kind;
};

// Each entry starts with a byte of at least 0xC2; hintsOfLine passes over lower bytes without
// comparing, so an entry starting lower would never be found.
constexpr lookalike lookalikes[] = {
    {"\xC2\xA0", hintKind::noBreakSpace},
    {"\xEF\xBC\x9A", hintKind::fullWidthColon},
    {"\xEF\xBC\x9D", hintKind::fullWidthEquals},
};

char lowerASCII(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal but for the letter case of ASCII letters, and not equal byte for byte.
bool otherCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size() || a == b) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerASCII(a[i]) != lowerASCII(b[i])) return false;
  }
  return true;
}

std::string_view nameOf(std::string_view name) {
  return name;
}
std::string_view nameOf(const configKey& key) {
  return key.name;
}

// Gives the known spelling: "Base_URL" yields "base_url", while "base_url" itself yields nothing.
template <class Known, size_t N>
std::optional<std::string_view> inOtherCase(std::string_view name, const Known (&known)[N]) {
  for (const Known& candidate : known) {
    if (otherCase(name, nameOf(candidate))) return nameOf(candidate);
  }
  return std::nullopt;
}

}  // namespace

std::vector<hint> hintsOfLine(std::string_view line, std::string_view separatorPart,
                              std::string_view key, std::string_view envName) {
  std::vector<hint> hints;
  const std::string_view inner = trim(line);
  // The trim has taken off the CR of a CRLF ending, so one found here stands within the line.
  const size_t cr = inner.find('\r');
  if (cr != std::string_view::npos) {
    hints.push_back({hintKind::crOnly, offsetIn(line, inner) + cr + 1, {}});
  }
  // One pass, each look-alike named where it is first found.
  bool found[std::size(lookalikes)] = {};
  for (size_t i = 0; i < separatorPart.size(); ++i) {
    if (static_cast<unsigned char>(separatorPart[i]) < 0xC2) continue;
    const std::string_view rest = separatorPart.substr(i);
    for (size_t k = 0; k < std::size(lookalikes); ++k) {
      if (found[k] || !rest.starts_with(lookalikes[k].bytes)) continue;
      found[k] = true;
      hints.push_back({lookalikes[k].kind, offsetIn(line, separatorPart) + i + 1, {}});
    }
  }
  if (std::optional<std::string_view> known = inOtherCase(key, configKeys)) {
    hints.push_back({hintKind::letterCase, offsetIn(line, key) + 1, *known});
  }
  if (std::optional<std::string_view> known = inOtherCase(envName, envAllowlist)) {
    hints.push_back({hintKind::letterCase, offsetIn(line, envName) + 1, *known});
  }
  return hints;
}

}  // namespace trampoline::checker
