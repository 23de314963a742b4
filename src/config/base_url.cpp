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

// Where a URL parser begins the authority: after the scheme's colon and every slash or
// backslash that follows it (a special scheme such as https takes any number of either);
// 0 without a scheme, the text's end when nothing follows them.
size_t authorityStart(std::string_view url) {
  const size_t colon = schemeColon(url);
  if (colon == std::string_view::npos) return 0;
  const size_t start = url.find_first_not_of("/\\", colon + 1);
  return start == std::string_view::npos ? url.size() : start;
}

// The https rule past the prefix, as a URL parser reads the authority: it ends at the first
// "/", "\\", "?" or "#"; the host follows its last "@"; its first colon outside brackets (an
// IPv6 address's) begins a port that must be valid.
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
  if (colon == host) return {urlFault::noHost};
  if (colon < end && !validPort({url.data() + colon + 1, end - colon - 1})) {
    return {urlFault::badPort, static_cast<uint32_t>(colon)};
  }
  return {};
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
