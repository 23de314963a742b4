#include "config/base_url.h"

#include "config/value_bytes.h"
#include "text/properties.h"
#include "text/utf8.h"

namespace trampoline {
namespace {

constexpr std::string_view securePrefix = "https://";
constexpr std::string_view plainPrefix = "http://";
constexpr std::string_view loopbackHosts[] = {"localhost", "127.0.0.1", "[::1]"};
constexpr size_t maxPortDigits = 5;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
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

bool misleadsInURL(char32_t c) {
  return (c >= 0x80 && isWhiteSpace(c)) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2018 && c <= 0x201F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

bool loopbackHTTP(std::string_view url) {
  return url.starts_with(plainPrefix) && judgeLoopback(url).fault == urlFault::none;
}

shownURL withHiddenUserinfo(std::string_view url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {url, {}, {}};
  const size_t start = scheme_end + 3;
  // The host part ends where the path, query or fragment begins; within it, the last "@"
  // ends the userinfo, as URL parsers read it.
  const size_t at = url.substr(0, url.find_first_of("/?#", start)).rfind('@');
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
