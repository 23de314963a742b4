#pragma once

#include <cstddef>
#include <cstdint>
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
  tooLong,
  forbiddenByte,  // at `at`
  // A character no gateway's URL holds, which hides, turns the text's direction or only
  // looks like part of one (misleadsInURL of text/properties.h); its first byte at `at`.
  misleadingCharacter,
  noHost,       // "https://" or "http://" with nothing after it
  notHTTPS,     // neither https:// nor http:// (in lower case)
  notLoopback,  // plain http to a host outside the loopback hosts
  badPort,      // a colon after the host without 1 to 5 digits
  afterHost,    // after the host (and port), neither the end nor "/"; at `at`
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

// The URL as it may be shown, in three pieces to be written one after the other: from where
// a URL parser finds the authority (after the scheme's colon and any slashes or backslashes)
// to the last "@", "***" instead; all else stays as written. Without a "@" there, `head` is
// the whole URL and the others are empty.
struct shownURL {
  std::string_view head, stars, tail;  // tail begins with the last "@", or is empty
};
shownURL withHiddenUserinfo(std::string_view url);

}  // namespace trampoline
