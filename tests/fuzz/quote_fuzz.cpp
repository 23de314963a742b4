// Quotes the input as %q does and checks that the result is one safe line of valid UTF-8
// that reads back to exactly the input.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "text/quote.h"
#include "text/utf8.h"

namespace {

void check(bool ok, const char* what, std::string_view quoted) {
  if (!ok) {
    fprintf(stderr, "quoting broken: %s in %.*s\n", what, static_cast<int>(quoted.size()),
            quoted.data());
    abort();
  }
}

std::optional<uint32_t> hexDigits(std::string_view text, size_t at, size_t count) {
  if (text.size() - at < count) return std::nullopt;
  uint32_t value = 0;
  for (size_t i = at; i < at + count; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      value = value << 4 | (c - '0');
    } else if (c >= 'a' && c <= 'f') {  // lower case only
      value = value << 4 | (c - 'a' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | c >> 18));
    out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The inverse of the quoting: nothing when the text is not in its form.
std::optional<std::string> unquote(std::string_view q) {
  if (q.size() < 2 || q.front() != '"' || q.back() != '"') return std::nullopt;
  q = q.substr(1, q.size() - 2);
  std::string out;
  for (size_t i = 0; i < q.size();) {
    char c = q[i++];
    if (c == '"') return std::nullopt;  // a bare quote would end the text early
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (i == q.size()) return std::nullopt;
    char e = q[i++];
    size_t digits = e == 'x' ? 2 : e == 'u' ? 4 : e == 'U' ? 8 : 0;
    if (digits == 0) {
      constexpr std::string_view letters = "\"\\abfnrtv", bytes = "\"\\\a\b\f\n\r\t\v";
      size_t k = letters.find(e);
      if (k == std::string_view::npos) return std::nullopt;
      out.push_back(bytes[k]);
      continue;
    }
    std::optional<uint32_t> value = hexDigits(q, i, digits);
    if (!value) return std::nullopt;
    i += digits;
    if (e == 'x') {
      out.push_back(static_cast<char>(*value));
      continue;
    }
    // \u only up to U+FFFF and \U only above it; never a surrogate or past U+10FFFF.
    if ((e == 'u') != (*value <= 0xFFFF)) return std::nullopt;
    if (*value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) return std::nullopt;
    appendUtf8(out, *value);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string quoted;
  trampoline::appendQuoted(quoted, input);

  for (size_t at = 0; at < quoted.size();) {
    const trampoline::utf8Char ch = trampoline::decodeUtf8(quoted, at);
    check(ch.valid, "invalid UTF-8", quoted);
    check(ch.codepoint >= 0x20 && ch.codepoint != 0x7F, "a raw control byte", quoted);
    check(ch.codepoint < 0x80 || ch.codepoint > 0x9F, "a raw C1 control", quoted);
    at += ch.length;
  }
  std::optional<std::string> back = unquote(quoted);
  check(back.has_value(), "not in the quoted form", quoted);
  check(*back == input, "does not read back to the input", quoted);
  return 0;
}
