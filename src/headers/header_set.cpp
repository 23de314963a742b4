/*
 * Gathers header lines under their folded names and joins them into one text. addMultiline cuts
 * and trims the pieces and hands them to set, which replaces, appends or counts a drop; join
 * writes what is held, in order.
 */
#include "headers/header_set.h"

#include "unicode/fold_equal.h"
#include "unicode/properties.h"
#include "unicode/utf8.h"

namespace trampoline {
namespace {

// Compared in this order.
constexpr std::string_view authHeaderNames[] = {"authorization", "x-api-key",
                                                "proxy-authorization"};

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::string_view headerName(std::string_view line) {
  // Without a colon, find gives npos and the whole line is the piece.
  const std::string_view piece = line.substr(0, line.find(':'));
  // One forward pass: trailing white space is only known to be trailing once a later
  // character fails to follow it, and reading UTF-8 backwards would be ambiguous.
  size_t begin = piece.size(), end = 0;
  for (size_t at = 0; at < piece.size();) {
    const utf8Char ch = decodeUtf8(piece, at);
    // Invalid bytes count as part of the name. For " X-A : 1" the piece is " X-A ", begin stops at
    // 1 and end at 4, which gives "X-A".
    if (!ch.valid || !isWhiteSpace(ch.codepoint)) {
      if (begin == piece.size()) begin = at;
      end = at + ch.length;
    }
    at += ch.length;
  }
  // A blank piece leaves begin at its size and end at 0, hence the empty name.
  return begin < end ? piece.substr(begin, end - begin) : std::string_view();
}

bool headerNameEqual(std::string_view a, std::string_view b) {
  return foldEqual(headerName(a), headerName(b));
}

bool headerIsAuth(std::string_view line) {
  const std::string_view name = headerName(line);
  for (std::string_view auth : authHeaderNames) {
    if (foldEqual(name, auth)) return true;
  }
  return false;
}

bool headerIsWellformed(std::string_view line) {
  const size_t colon = line.find(':');
  return colon != std::string_view::npos && colon != 0 && !headerName(line).empty() &&
         line.size() <= maxHeaderLineBytes && line.find_first_of("\r\n") == std::string_view::npos;
}

void headerSet::set(std::string_view line) {
  // A refused line leaves an earlier line of the same name in place.
  if (!headerIsWellformed(line) || headerIsAuth(line)) {
    ++dropped;
    return;
  }
  for (std::string& held : lines) {
    // The later line wins but keeps the earlier one's position, and this works even when the set
    // is full.
    if (headerNameEqual(held, line)) {
      held.assign(line);
      return;
    }
  }
  if (lines.size() < maxHeaderLines) {
    lines.emplace_back(line);
  } else {
    ++dropped;
  }
}

void headerSet::addMultiline(std::string_view text) {
  size_t start = 0;
  while (true) {
    const size_t lf = text.find('\n', start);
    std::string_view piece = text.substr(start, lf == std::string_view::npos ? lf : lf - start);
    // Trimming '\r' lets CRLF text through; one left inside a piece makes set drop it.
    while (!piece.empty() && (isBlank(piece.back()) || piece.back() == '\r'))
      piece.remove_suffix(1);
    while (!piece.empty() && isBlank(piece.front())) piece.remove_prefix(1);
    // Pieces of 4096 bytes and more are skipped here although set admits exactly 4096.
    if (!piece.empty() && piece.size() < maxHeaderLineBytes) set(piece);
    // Tested after the piece is handled, so a last line without '\n' still counts.
    if (lf == std::string_view::npos) return;
    start = lf + 1;
  }
}

std::string headerSet::join() const {
  std::string text;
  for (const std::string& line : lines) {
    // Comparing addresses, not text, finds the first line, so no '\n' leads or trails.
    if (&line != &lines.front()) text.push_back('\n');
    text += line;
  }
  return text;
}

}  // namespace trampoline
