#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace trampoline {

inline constexpr size_t maxBaseURLBytes = 1024;
// The hosts plain http may go to, and the most digits of a port after one.
inline constexpr std::string_view loopbackHosts[] = {"localhost", "127.0.0.1", "[::1]"};
inline constexpr size_t maxPortDigits = 5;

// Why a text is not a usable gateway URL; none when it is one.
enum class urlFault : uint8_t {
  none,
  empty,
  tooLong,        // also a text as long as the parse keeps whose authority, cut there, is faulty
  forbiddenByte,  // at `at`
  // A character no gateway's URL holds, which hides, turns the text's direction or only
  // looks like part of one (misleadsInURL of text/properties.h); its first byte at `at`.
  misleadingCharacter,
  noHost,       // no host: nothing after "https://" or "http://", or only userinfo or a port
  notHTTPS,     // neither https:// nor http:// (in lower case)
  notLoopback,  // plain http to a host outside the loopback hosts
  badPort,      // a colon after the host without 1 to 5 digits up to 65535; the colon at `at`
  afterHost,    // after the host (and port), neither the end nor "/"; at `at`
  // A bracket in the host where the brackets do not hold exactly an IPv6 address; the first
  // bracket at `at`.
  notIPv6,
};

struct urlVerdict {
  urlFault fault = urlFault::none;
  uint32_t at = 0;  // the byte the fault is found at, where one byte is to blame
};

// The gateway URL rule with its reason: any https URL, or plain http to the local machine
// only. Purely textual: nothing is resolved or rewritten; UTF-8 is read only to find a
// misleading character (other bytes from 0x80 up, international host names among them, pass).
urlVerdict judgeBaseURL(std::string_view url);

// Whether the text is a usable gateway URL.
inline bool validBaseURL(std::string_view url) {
  return judgeBaseURL(url).fault == urlFault::none;
}

// Appends the URL as it may be shown: from where a URL parser finds the authority (after the
// scheme's colon and any slashes or backslashes) to the last "@", "***" instead; after the
// first "?" or "#" (the query or fragment), "***" instead; all else as written. A look-alike
// of "@", "?" or "#" counts as one.
void appendShownURL(std::string& out, std::string_view url);

// Where the query or fragment of the URL begins (its "?" or "#" after the authority's
// start); npos when it has none. Claude Code appends its request paths to the base URL, so
// either sends every request to the wrong place.
size_t queryOrFragment(std::string_view url);

}  // namespace trampoline
