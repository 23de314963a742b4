// validBaseURL agrees with a second, differently built statement of the same rule: the
// text is "https://" and at least one more byte, or exactly "http://", a loopback host, an
// optional colon with 1 to 5 digits, then nothing or a "/" and anything; never longer than
// 1024 bytes nor holding a forbidden byte or the UTF-8 of a character that only looks like
// part of a URL or hides (listed here one by one). And the URL as the report shows it hides
// all from where a URL parser begins the authority to the last "@".
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

// The characters a gateway URL may not hold: White_Space from 0x80 up, the zero-width and
// bidirectional formatting characters, the typographic quotes.
bool holdsMisleading(std::string_view text) {
  std::vector<char32_t> refused = {0x85,   0xA0,   0x1680, 0x2028, 0x2029,
                                   0x202F, 0x205F, 0x3000, 0xFEFF};
  for (char32_t c = 0x2000; c <= 0x200F; ++c) refused.push_back(c);
  for (char32_t c = 0x2018; c <= 0x201F; ++c) refused.push_back(c);
  for (char32_t c = 0x202A; c <= 0x202E; ++c) refused.push_back(c);
  for (char32_t c = 0x2060; c <= 0x2064; ++c) refused.push_back(c);
  for (char32_t c : refused) {
    // Its UTF-8, which a lead byte begins, so that a match is always where a character begins.
    std::string bytes;
    if (c < 0x800) {
      bytes = {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      bytes = {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
               static_cast<char>(0x80 | (c & 0x3F))};
    }
    if (text.find(bytes) != std::string_view::npos) return true;
  }
  return false;
}

bool allDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool reference(std::string_view text) {
  if (text.empty() || text.size() > 1024 || !allowedEverywhere(text)) return false;
  if (holdsMisleading(text)) return false;
  if (text.size() > 8 && text.substr(0, 8) == "https://") return true;
  for (std::string_view host : {"localhost", "127.0.0.1", "[::1]"}) {
    const std::string stem = "http://" + std::string(host);
    for (size_t digits = 0; digits <= 5; ++digits) {
      const size_t port = digits == 0 ? 0 : digits + 1;
      if (text.size() < stem.size() + port || text.substr(0, stem.size()) != stem) continue;
      const std::string_view port_text = text.substr(stem.size(), port);
      if (digits > 0 && (port_text[0] != ':' || !allDigits(port_text.substr(1)))) continue;
      const std::string_view rest = text.substr(stem.size() + port);
      if (rest.empty() || rest[0] == '/') return true;
    }
  }
  return false;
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

// What the report shows: the text itself when no "@" follows the authority's start, else the
// text with everything from there to the last "@" put as "***"; never a byte of what it hides.
// A text as long as the parse keeps shows only what stands before the authority.
void checkShown(std::string_view text) {
  const shownURL shown = withHiddenUserinfo(text);
  const size_t start = authorityStart(text);
  if (text.size() >= maxBaseURLBytes) {
    if (start < text.size() &&
        (shown.head != text.substr(0, start) || shown.stars != "***" || !shown.tail.empty()))
      abort();
    return;
  }
  size_t last_at = std::string_view::npos;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] == '@') last_at = i;
  }
  if (last_at == std::string_view::npos) {
    if (shown.head != text || !shown.stars.empty() || !shown.tail.empty()) abort();
    return;
  }
  if (shown.head != text.substr(0, start) || shown.stars != "***") abort();
  if (shown.tail != text.substr(last_at)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (validBaseURL(text) != reference(text)) abort();
  checkShown(text);
  return 0;
}
