#include "http_headers/header_set.h"

#include "base/blank.h"
#include "text/fold_equal.h"
#include "text/properties.h"
#include "text/utf8.h"

namespace trampoline {
namespace {

// Compared in this order. Written in folded form, so a folded name is compared byte for byte.
constexpr std::string_view authHeaderNames[] = {"authorization", "x-api-key",
                                                "proxy-authorization"};

bool isAuthName(std::string_view folded_name) {
  for (std::string_view auth : authHeaderNames) {
    if (folded_name == auth) return true;
  }
  return false;
}

// FNV-1a: names that differ seldom share a hash, so most comparisons end here.
uint64_t nameHash(std::string_view folded_name) {
  uint64_t hash = 0xcbf29ce484222325;
  for (char c : folded_name) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001b3;
  return hash;
}

// Every reason but the authentication check and the bound on names, for a line whose
// headerName is given.
headerLineFault formFault(std::string_view line, std::string_view name) {
  using enum headerFaultKind;
  if (line.size() > maxHeaderLineBytes) return {tooLong, maxHeaderLineBytes};
  // Neither can reach the child: a NUL would end the variable, a line break would split the
  // line in two.
  if (const size_t nul = line.find('\0'); nul != std::string_view::npos)
    return {nulByte, nul, true};
  if (const size_t cut = line.find_first_of("\r\n"); cut != std::string_view::npos)
    return {lineBreak, cut, true};
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {noColon, 0};
  if (name.empty()) return {emptyName, 0};
  // The name is a piece of the line, so its offset in the line is where it starts.
  const size_t name_start = static_cast<size_t>(name.data() - line.data());
  for (size_t i = 0; i < name.size(); ++i) {
    if (!isHeaderTokenByte(name[i])) return {nameNotToken, name_start + i, true};
  }
  // The HTTP client sends a value as Latin-1 and refuses any character it cannot write so.
  for (size_t at = colon + 1; at < line.size();) {
    const utf8Char c = decodeUtf8(line, at);
    if (!c.valid) return {valueInvalidUtf8, at, true};
    if (c.codepoint > 0xFF) return {valueBeyondLatin1, at, true};
    at += c.length;
  }
  return {};
}

}  // namespace

std::string_view headerName(std::string_view line) {
  std::string_view name = line.substr(0, line.find(':'));
  while (!name.empty()) {
    const utf8Char first = decodeUtf8(name, 0);
    if (!first.valid || !isWhiteSpace(first.codepoint)) break;
    name.remove_prefix(first.length);
  }
  while (!name.empty()) {
    const utf8Char last = decodeLastUtf8(name);
    if (!last.valid || !isWhiteSpace(last.codepoint)) break;
    name.remove_suffix(last.length);
  }
  return name;
}

bool isHeaderTokenByte(char c) {
  constexpr std::string_view tokenPunctuation = "!#$%&'*+-.^_`|~";
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         tokenPunctuation.find(c) != std::string_view::npos;
}

headerAnswer headerSet::set(std::string_view line) {
  const std::string_view name = headerName(line);
  headerLineFault fault = formFault(line, name);
  std::string& folded = foldedNames_[lines.size()];
  if (!fault.refused()) {
    folded.clear();
    appendSimpleFolded(folded, name);
    if (isAuthName(folded)) fault = {headerFaultKind::authBearing, 0};
  }
  if (fault.refused()) {
    ++dropped;
    return {admission::refused, 0, fault};
  }
  const uint64_t hash = nameHash(folded);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (nameHashes_[i] == hash && foldedNames_[i] == folded) {
      lines[i].assign(line);
      return {admission::replaced, i, {}};
    }
  }
  if (lines.size() >= maxHeaderLines) {
    ++dropped;
    return {admission::refused, 0, {headerFaultKind::tooMany, 0}};
  }
  nameHashes_[lines.size()] = hash;
  lines.emplace_back(line);
  return {admission::appended, lines.size() - 1, {}};
}

void headerSet::addMultiline(std::string_view text) {
  size_t start = 0;
  while (true) {
    const size_t lf = text.find('\n', start);
    std::string_view piece = text.substr(start, lf == std::string_view::npos ? lf : lf - start);
    while (!piece.empty() && (isBlank(piece.back()) || piece.back() == '\r'))
      piece.remove_suffix(1);
    while (!piece.empty() && isBlank(piece.front())) piece.remove_prefix(1);
    // Pieces of 4096 bytes and more are skipped here although set admits exactly 4096.
    if (!piece.empty() && piece.size() < maxHeaderLineBytes) set(piece);
    if (lf == std::string_view::npos) return;
    start = lf + 1;
  }
}

std::string headerSet::join() const {
  std::string text;
  for (const std::string& line : lines) {
    if (&line != &lines.front()) text.push_back('\n');
    text += line;
  }
  return text;
}

}  // namespace trampoline
