#include "config/base_url.h"

#include <algorithm>

#include "config/value_bytes.h"
#include "text/properties.h"
#include "text/utf8.h"

namespace trampoline {
namespace {

constexpr std::string_view securePrefix = "https://";
constexpr std::string_view plainPrefix = "http://";

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
  const char lower = static_cast<char>(c | 0x20);
  return isDigit(c) || (lower >= 'a' && lower <= 'f');
}

bool isSchemeStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSchemeByte(char c) {
  return isSchemeStart(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
}

// The colon that ends the URL's scheme (a letter, then letters, digits, "+", "-" or "."), or
// npos when the text begins with none.
size_t schemeColon(std::string_view url) {
  if (url.empty() || !isSchemeStart(url[0])) return std::string_view::npos;
  size_t end = 1;
  while (end < url.size() && isSchemeByte(url[end])) ++end;
  return end < url.size() && url[end] == ':' ? end : std::string_view::npos;
}

// A port as a URL parser takes it and this rule keeps it short: 1 to 5 digits, at most 65535.
bool validPort(std::string_view digits) {
  if (digits.empty() || digits.size() > maxPortDigits) return false;
  uint32_t value = 0;
  for (char c : digits) {
    if (!isDigit(c)) return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value <= 65535;
}

// Whether the text is four decimal numbers of at most 255 without leading zeros, split by
// dots: the IPv4 form of an IPv6 address's last two pieces.
bool isDottedQuad(std::string_view text) {
  size_t numbers = 0;
  for (size_t i = 0; i < text.size(); ++numbers) {
    if (numbers > 0) {
      if (numbers == 4 || text[i] != '.') return false;
      ++i;
    }
    const size_t first = i;
    uint32_t value = 0;
    while (i < text.size() && isDigit(text[i]) && i - first < 3) {
      value = value * 10 + static_cast<uint32_t>(text[i++] - '0');
    }
    if (i == first || value > 255 || (text[first] == '0' && i - first > 1)) return false;
  }
  return numbers == 4;
}

// Whether the text between a host's brackets is an IPv6 address as a URL parser reads one:
// eight pieces of 1 to 4 hex digits split by colons, of which one "::" stands for a run of
// at least one zero piece, and whose last two may be written as a dotted quad.
bool isIPv6Address(std::string_view text) {
  size_t pieces = 0;
  bool compressed = false;
  size_t i = 0;
  if (text.starts_with(':')) {
    if (!text.starts_with("::")) return false;
    i = 2;
    pieces = 1;
    compressed = true;
  }
  while (i < text.size()) {
    if (pieces == 8) return false;
    if (text[i] == ':') {
      if (compressed) return false;
      ++i;
      ++pieces;
      compressed = true;
      continue;
    }
    size_t length = 0;
    while (length < 4 && i + length < text.size() && isHexDigit(text[i + length])) ++length;
    if (i + length < text.size() && text[i + length] == '.') {
      return length > 0 && pieces <= 6 && isDottedQuad(text.substr(i)) &&
             (compressed || pieces == 6);
    }
    i += length;
    ++pieces;
    if (i < text.size()) {
      if (text[i] != ':' || ++i == text.size()) return false;
    }
  }
  return compressed || pieces == 8;
}

// Whether a host holds no bracket, or is one IPv6 address in brackets and nothing else.
bool bracketsHoldIPv6(std::string_view host) {
  if (host.find_first_of("[]") == std::string_view::npos) return true;
  return host.size() > 2 && host.front() == '[' && host.back() == ']' &&
         isIPv6Address(host.substr(1, host.size() - 2));
}

// Where a URL parser begins the authority: after the scheme's colon and every slash or
// backslash that follows it (a special scheme such as https takes any number of either);
// 0 without a scheme, the text's end when nothing follows them.
size_t authorityStart(std::string_view url) {
  const size_t colon = schemeColon(url);
  if (colon == std::string_view::npos) return 0;
  const size_t start = url.find_first_not_of("/\\", colon + 1);
  return start == std::string_view::npos ? url.size() : start;
}

// What is wrong with an authority whose host runs from host to colon (its port's colon, or
// its end) and which ends at end.
urlVerdict authorityFault(std::string_view url, size_t host, size_t colon, size_t end) {
  if (colon == host) return {urlFault::noHost};
  const std::string_view host_text(url.data() + host, colon - host);
  if (!bracketsHoldIPv6(host_text)) {
    return {urlFault::notIPv6, static_cast<uint32_t>(host + host_text.find_first_of("[]"))};
  }
  if (colon < end && !validPort({url.data() + colon + 1, end - colon - 1})) {
    return {urlFault::badPort, static_cast<uint32_t>(colon)};
  }
  return {};
}

// The https rule past the prefix, as a URL parser reads the authority: it ends at the first
// "/", "\\", "?" or "#"; the host follows its last "@"; its first colon outside brackets (an
// IPv6 address's) begins a port that must be valid; a bracket in the host must enclose an
// IPv6 address.
urlVerdict judgeSecure(std::string_view url) {
  size_t host = authorityStart(url);
  size_t colon = 0;  // none yet: a colon is never at the authority's start
  bool brackets = false;
  size_t end = host;
  // A backslash, which ends it too, is a forbidden byte.
  for (; end < url.size() && url[end] != '/' && url[end] != '?' && url[end] != '#'; ++end) {
    const char c = url[end];
    if (c == '@') {
      host = end + 1;
      colon = 0;
      brackets = false;
    } else if (c == '[' || c == ']') {
      brackets = c == '[';
    } else if (c == ':' && !brackets && colon == 0) {
      colon = end;
    }
  }
  if (colon == 0) colon = end;
  const urlVerdict found = authorityFault(url, host, colon, end);
  // A text as long as the parse keeps whose authority runs to its end may have been cut
  // inside it, in the userinfo before the host it meant among others: what is wrong there
  // is then the cut's, and what reads as a host may be a password's first bytes, which a run
  // would hand to a name look-up. No host that long is a name: DNS holds at most 253 bytes.
  if (end == url.size() && url.size() == maxBaseURLBytes) return {urlFault::tooLong};
  return found;
}

// The loopback rule for a text that begins with the plain prefix.
urlVerdict judgeLoopback(std::string_view url) {
  std::string_view remainder = url;
  remainder.remove_prefix(plainPrefix.size());
  for (std::string_view host : loopbackHosts) {
    if (!remainder.starts_with(host)) continue;
    std::string_view tail = remainder;
    tail.remove_prefix(host.size());
    if (tail.starts_with(':')) {
      size_t digits = 0;
      while (1 + digits < tail.size() && isDigit(tail[1 + digits])) ++digits;
      if (!validPort({tail.data() + 1, digits})) {
        return {urlFault::badPort, static_cast<uint32_t>(url.size() - tail.size())};
      }
      tail.remove_prefix(1 + digits);
    }
    if (tail.empty() || tail.front() == '/') return {};
    return {urlFault::afterHost, static_cast<uint32_t>(url.size() - tail.size())};
  }
  return {urlFault::notLoopback};
}

// Where the first misleading character begins; npos when there is none.
size_t firstMisleadingCharacter(std::string_view url) {
  for (size_t i = 0; i < url.size();) {
    if (static_cast<unsigned char>(url[i]) < 0x80) {
      ++i;
      continue;
    }
    const utf8Char c = decodeMultibyteUtf8(url, i);
    if (c.valid && misleadsInURL(c.codepoint)) return i;
    i += c.length;
  }
  return std::string_view::npos;
}

}  // namespace

void appendShownURL(std::string& out, std::string_view url) {
  const size_t start = authorityStart(url);
  // A value as long as the parse keeps may have lost its last "@" to the cut, so all of it
  // after the scheme may be userinfo.
  if (url.size() >= maxBaseURLBytes && start < url.size()) {
    out.append(url.data(), start).append("***");
    return;
  }
  // A parser ends the userinfo at the last "@" before the first slash, backslash, "?" or
  // "#", but a password may hold any of those unencoded, and the path an administrator meant
  // cannot be told from the text: every "@" after the scheme counts, so that a "@" in a path
  // hides more than it must, and no password ever shows. A query or fragment is hidden
  // whole from its first "?" or "#" on. A look-alike of a delimiter counts as the delimiter.
  size_t at = std::string_view::npos;
  size_t query = std::string_view::npos;  // where the query or fragment begins, past its mark
  for (size_t i = start; i < url.size();) {
    char delimiter = url[i];
    size_t length = 1;
    if (static_cast<unsigned char>(delimiter) >= 0x80) {
      // A byte that begins no character reads as U+FFFD, which stands for no delimiter.
      const utf8Char c = decodeMultibyteUtf8(url, i);
      delimiter = lookalikeDelimiter(c.codepoint);
      length = c.length;
    }
    if (delimiter == '@') at = i;
    if ((delimiter == '?' || delimiter == '#') && query == std::string_view::npos)
      query = i + length;
    i += length;
  }
  const size_t shown_end = std::min(query, url.size());
  if (at == std::string_view::npos) {
    out.append(url.data(), shown_end);
  } else {
    out.append(url.data(), start).append("***");
    // A "@" inside the query: all after the authority's start is hidden.
    if (query <= at) return;
    out.append(url.data() + at, shown_end - at);
  }
  if (shown_end < url.size()) out.append("***");
}

size_t queryOrFragment(std::string_view url) {
  return url.find_first_of("?#", authorityStart(url));
}

urlVerdict judgeBaseURL(std::string_view url) {
  if (url.empty()) return {urlFault::empty};
  if (url.size() > maxBaseURLBytes) return {urlFault::tooLong};
  if (const size_t at = firstForbiddenByte(url); at != std::string_view::npos) {
    return {urlFault::forbiddenByte, static_cast<uint32_t>(at)};
  }
  if (const size_t at = firstMisleadingCharacter(url); at != std::string_view::npos) {
    return {urlFault::misleadingCharacter, static_cast<uint32_t>(at)};
  }
  if (url.starts_with(securePrefix)) return judgeSecure(url);
  if (!url.starts_with(plainPrefix)) return {urlFault::notHTTPS};
  return judgeLoopback(url);
}

}  // namespace trampoline
