// validBaseURL agrees with a second, differently built statement of the same rule: the
// text is "https://" and at least one more byte, or exactly "http://", a loopback host, an
// optional colon with 1 to 5 digits, then nothing or a "/" and anything; never longer than
// 1024 bytes nor holding a forbidden byte. And the URL as the report shows it keeps all but
// a userinfo, which is never shown.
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

bool allDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool reference(std::string_view text) {
  if (text.empty() || text.size() > 1024 || !allowedEverywhere(text)) return false;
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

// What the report shows: the text itself, or the text with the piece between "://" and the
// last "@" before the first "/", "?" or "#" after it put as "***".
void checkShown(std::string_view text) {
  const shownURL shown = withHiddenUserinfo(text);
  if (shown.stars.empty()) {
    if (shown.head != text || !shown.tail.empty()) abort();
    const size_t scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos) return;
    const std::string_view authority =
        text.substr(scheme_end + 3, text.find_first_of("/?#", scheme_end + 3) - scheme_end - 3);
    if (authority.find('@') != std::string_view::npos) abort();
    return;
  }
  if (shown.stars != "***" || !shown.head.ends_with("://") || !shown.tail.starts_with('@')) abort();
  if (shown.head.data() != text.data() || !text.ends_with(shown.tail)) abort();
  const std::string_view host = shown.tail.substr(1);
  if (host.substr(0, host.find_first_of("/?#")).find('@') != std::string_view::npos) abort();
  if (text.find("://") + 3 != shown.head.size()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (validBaseURL(text) != reference(text)) abort();
  checkShown(text);
  return 0;
}
