#include "config/base_url.h"

namespace trampoline {
namespace {

constexpr std::string_view securePrefix = "https://";
constexpr std::string_view plainPrefix = "http://";
constexpr std::string_view loopbackHosts[] = {"localhost", "127.0.0.1", "[::1]"};
constexpr size_t maxPortDigits = 5;

// Bytes that could break out of the value where Claude Code or a shell puts it.
bool forbiddenURLByte(unsigned char c) {
  return c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '\\';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool loopbackHTTP(std::string_view url) {
  if (!url.starts_with(plainPrefix)) return false;
  const std::string_view remainder = url.substr(plainPrefix.size());
  for (std::string_view host : loopbackHosts) {
    if (!remainder.starts_with(host)) continue;
    std::string_view tail = remainder.substr(host.size());
    if (tail.starts_with(':')) {
      size_t digits = 0;
      while (1 + digits < tail.size() && isDigit(tail[1 + digits])) ++digits;
      if (digits == 0 || digits > maxPortDigits) return false;
      tail.remove_prefix(1 + digits);
    }
    return tail.empty() || tail.front() == '/';
  }
  return false;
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

bool validBaseURL(std::string_view url) {
  if (url.empty() || url.size() > maxBaseURLBytes) return false;
  for (char c : url) {
    if (forbiddenURLByte(static_cast<unsigned char>(c))) return false;
  }
  if (url.starts_with(securePrefix)) return url.size() > securePrefix.size();
  return loopbackHTTP(url);
}

}  // namespace trampoline
