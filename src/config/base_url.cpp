#include "config/base_url.h"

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

// The loopback rule for a text that begins with the plain prefix.
urlVerdict judgeLoopback(std::string_view url) {
  const std::string_view remainder = url.substr(plainPrefix.size());
  for (std::string_view host : loopbackHosts) {
    if (!remainder.starts_with(host)) continue;
    std::string_view tail = remainder.substr(host.size());
    if (tail.starts_with(':')) {
      size_t digits = 0;
      while (1 + digits < tail.size() && isDigit(tail[1 + digits])) ++digits;
      if (digits == 0 || digits > maxPortDigits) return {urlFault::badPort};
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

shownURL withHiddenUserinfo(std::string_view url) {
  // Where the authority begins as a URL parser reads a special scheme such as https: after
  // the scheme's colon and every slash or backslash that follows it.
  size_t start = 0;
  if (const size_t colon = schemeColon(url); colon != std::string_view::npos) {
    start = url.find_first_not_of("/\\", colon + 1);
    if (start == std::string_view::npos) return {url, {}, {}};
  }
  // A value as long as the parse keeps may have lost its last "@" to the cut, so all of it
  // after the scheme may be userinfo.
  if (url.size() >= maxBaseURLBytes) return {url.substr(0, start), "***", {}};
  // A parser ends the userinfo at the last "@" before the first slash, backslash, "?" or
  // "#", but a password may hold any of those unencoded, and the path an administrator meant
  // cannot be told from the text: every "@" after the scheme counts, so that a "@" in a path
  // hides more than it must, and no password ever shows.
  const size_t at = url.rfind('@');
  if (at == std::string_view::npos || at < start) return {url, {}, {}};
  return {url.substr(0, start), "***", url.substr(at)};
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
  if (url.starts_with(securePrefix)) {
    return url.size() > securePrefix.size() ? urlVerdict{} : urlVerdict{urlFault::noHost};
  }
  if (!url.starts_with(plainPrefix)) return {urlFault::notHTTPS};
  return judgeLoopback(url);
}

}  // namespace trampoline
