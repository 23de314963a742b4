// validBaseURL agrees with a second, differently built statement of the same rule: the
// text is "https://" with a host after the authority's last "@", brackets only around an
// IPv6 address and, after a colon outside them, a port of 1 to 5 digits up to 65535; or
// exactly "http://", a loopback host, an optional colon with such a port, then nothing or a
// "/" and anything; never longer than 1024 bytes nor holding a forbidden byte or the UTF-8
// of a character that hides or only looks like part of a URL (listed here by hand). And the
// URL as the report shows it hides all from where a URL parser begins the authority to the
// last "@", and any query or fragment.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/base_url.h"

using namespace trampoline;

namespace {

bool allowedEverywhere(std::string_view text) {
  const std::string_view forbidden("\"'\\\x7F", 4);
  for (unsigned char c : text) {
    if (c < 0x21 || forbidden.find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

// The characters a gateway URL may not hold, listed here by hand: White_Space from 0x80 up,
// Bidi_Control, Default_Ignorable_Code_Point (Unicode 15), the full-width and small forms of
// @ / : ? #, the fraction and division slashes, the typographic quotes.
bool holdsMisleading(std::string_view text) {
  struct range {
    char32_t first, last;
  };
  constexpr range refused[] = {
      {0x85, 0x85},       {0xA0, 0xA0},       {0xAD, 0xAD},       {0x34F, 0x34F},
      {0x61C, 0x61C},     {0x115F, 0x1160},   {0x1680, 0x1680},   {0x17B4, 0x17B5},
      {0x180B, 0x180F},   {0x2000, 0x200F},   {0x2018, 0x201F},   {0x2028, 0x202F},
      {0x2044, 0x2044},   {0x205F, 0x206F},   {0x2215, 0x2215},   {0x3000, 0x3000},
      {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFE55, 0xFE56},   {0xFE5F, 0xFE5F},
      {0xFE6B, 0xFE6B},   {0xFEFF, 0xFEFF},   {0xFF03, 0xFF03},   {0xFF0F, 0xFF0F},
      {0xFF1A, 0xFF1A},   {0xFF1F, 0xFF20},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8},
      {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
  };
  // Each well-formed UTF-8 character of the text, read here without the program's decoder.
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || i + length > text.size()) {
      ++i;
      continue;
    }
    char32_t c = lead & (0x7F >> length);
    bool valid = true;
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      valid = valid && (next & 0xC0) == 0x80;
      c = c << 6 | (next & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!valid || c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      ++i;
      continue;
    }
    for (const range& r : refused) {
      if (c >= r.first && c <= r.last) return true;
    }
    i += length;
  }
  return false;
}

bool allDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// 1 to 5 digits, read as a number no larger than a port's.
bool portText(std::string_view text) {
  return !text.empty() && text.size() <= 5 && allDigits(text) &&
         std::stoul(std::string(text)) <= 65535;
}

// Where a URL parser begins the authority of a text that starts with a scheme (a letter,
// then letters, digits, "+", "-" or ".", then ":"): past every slash and backslash after the
// colon. Without a scheme, 0.
size_t authorityStart(std::string_view text) {
  const std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 ||
      letters.find(text[0]) == std::string_view::npos)
    return 0;
  if (text.substr(0, colon).find_first_not_of(std::string(letters) + "0123456789+-.") !=
      std::string_view::npos)
    return 0;
  const size_t start = text.find_first_not_of("/\\", colon + 1);
  return start == std::string_view::npos ? text.size() : start;
}

bool allHex(std::string_view text) {
  return text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// Four parts split by dots, each 1 to 3 digits without a leading zero and at most 255.
bool dottedQuad(std::string_view text) {
  size_t parts = 0;
  for (size_t begin = 0;; ++parts) {
    const size_t dot = std::min(text.find('.', begin), text.size());
    const std::string_view part = text.substr(begin, dot - begin);
    if (part.empty() || part.size() > 3 || !allDigits(part) ||
        (part[0] == '0' && part.size() > 1) || std::stoul(std::string(part)) > 255)
      return false;
    if (dot == text.size()) return parts == 3;
    begin = dot + 1;
  }
}

// The 16-bit pieces that colon-split text stands for (a dotted quad last, where one may
// stand, for two), or -1 when it is not such a text; none for the empty text.
int piecesOf(std::string_view text, bool quad_last) {
  if (text.empty()) return 0;
  int pieces = 0;
  for (size_t begin = 0;;) {
    const size_t colon = std::min(text.find(':', begin), text.size());
    const std::string_view piece = text.substr(begin, colon - begin);
    const bool last = colon == text.size();
    if (last && quad_last && piece.find('.') != std::string_view::npos) {
      return dottedQuad(piece) ? pieces + 2 : -1;
    }
    if (piece.empty() || piece.size() > 4 || !allHex(piece)) return -1;
    ++pieces;
    if (last) return pieces;
    begin = colon + 1;
  }
}

// An IPv6 address: eight pieces, or at most seven around one "::" that stands for the rest.
bool ipv6(std::string_view text) {
  const size_t gap = text.find("::");
  if (gap == std::string_view::npos) return piecesOf(text, true) == 8;
  if (text.find("::", gap + 1) != std::string_view::npos) return false;
  const int before = piecesOf(text.substr(0, gap), false);
  const int after = piecesOf(text.substr(gap + 2), true);
  return before >= 0 && after >= 0 && before + after <= 7;
}

// A host without brackets, or an IPv6 address in them.
bool hostBrackets(std::string_view host) {
  if (host.find_first_of("[]") == std::string_view::npos) return true;
  return host.size() >= 2 && host.front() == '[' && host.back() == ']' &&
         ipv6(host.substr(1, host.size() - 2));
}

// The https authority read as a parser's states read it, one byte at a time: userinfo up to
// each "@", then a host with an optional port after a colon outside brackets, up to the
// first "/", "\", "?", "#" or the end; an authority that runs to the end of a text of 1024
// bytes may have been cut there, and never routes.
bool secureAuthority(std::string_view text) {
  std::string host, port;
  bool in_port = false, in_brackets = false, to_the_end = true;
  for (size_t i = authorityStart(text); i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/' || c == '\\' || c == '?' || c == '#') {
      to_the_end = false;
      break;
    }
    if (c == '@') {
      host.clear();
      port.clear();
      in_port = in_brackets = false;
      continue;
    }
    if (in_port) {
      port += c;
      continue;
    }
    if (c == ':' && !in_brackets) {
      in_port = true;
      continue;
    }
    if (c == '[') in_brackets = true;
    if (c == ']') in_brackets = false;
    host += c;
  }
  if (to_the_end && text.size() == 1024) return false;
  return !host.empty() && hostBrackets(host) && (!in_port || portText(port));
}

bool reference(std::string_view text) {
  if (text.empty() || text.size() > 1024 || !allowedEverywhere(text)) return false;
  if (holdsMisleading(text)) return false;
  if (text.substr(0, 8) == "https://") return secureAuthority(text);
  for (std::string_view host : {"localhost", "127.0.0.1", "[::1]"}) {
    const std::string stem = "http://" + std::string(host);
    for (size_t digits = 0; digits <= 5; ++digits) {
      const size_t port = digits == 0 ? 0 : digits + 1;
      if (text.size() < stem.size() + port || text.substr(0, stem.size()) != stem) continue;
      const std::string_view port_text = text.substr(stem.size(), port);
      if (digits > 0 && (port_text[0] != ':' || !portText(port_text.substr(1)))) continue;
      const std::string_view rest = text.substr(stem.size() + port);
      if (rest.empty() || rest[0] == '/') return true;
    }
  }
  return false;
}

// The marks that begin a query or fragment, and the userinfo's end, with their look-alikes
// (full-width and small forms) by their UTF-8; a look-alike's first byte begins no other
// character, so a match is always where a character begins.
size_t markAt(std::string_view text, size_t i, std::initializer_list<std::string_view> marks) {
  for (std::string_view mark : marks) {
    if (text.substr(i).starts_with(mark)) return mark.size();
  }
  return 0;
}

// What the report shows: the text with everything from where a parser begins the authority
// to the last "@" (or a look-alike) put as "***", and everything after the first "?" or "#"
// (or a look-alike) put as "***"; when that mark stands before the last "@", or the text is as
// long as the parse keeps, all after the authority's start is "***". Never a byte of what it
// hides.
void checkShown(std::string_view text) {
  std::string whole;
  appendShownURL(whole, text);
  const size_t start = authorityStart(text);
  std::string expected;
  if (start == text.size()) {
    expected = text;
  } else if (text.size() >= maxBaseURLBytes) {
    expected = std::string(text.substr(0, start)) + "***";
  } else {
    size_t last_at = std::string_view::npos, query_end = std::string_view::npos;
    for (size_t i = start; i < text.size(); ++i) {
      if (markAt(text, i, {"@", "\xEF\xBC\xA0", "\xEF\xB9\xAB"})) last_at = i;
      const size_t mark = markAt(
          text, i, {"?", "#", "\xEF\xBC\x9F", "\xEF\xB9\x96", "\xEF\xBC\x83", "\xEF\xB9\x9F"});
      if (mark && query_end == std::string_view::npos) query_end = i + mark;
    }
    const size_t shown_end = std::min(query_end, text.size());
    const std::string stars = shown_end < text.size() ? "***" : "";
    if (last_at == std::string_view::npos) {
      expected = std::string(text.substr(0, shown_end)) + stars;
    } else if (query_end != std::string_view::npos && query_end <= last_at) {
      expected = std::string(text.substr(0, start)) + "***";
    } else {
      expected = std::string(text.substr(0, start)) + "***" +
                 std::string(text.substr(last_at, shown_end - last_at)) + stars;
    }
  }
  if (whole != expected) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (validBaseURL(text) != reference(text)) abort();
  checkShown(text);
  return 0;
}
