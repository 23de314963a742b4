#pragma once

#include <string_view>

namespace trampoline {

inline constexpr size_t maxBaseURLBytes = 1024;

// Whether the text is a usable gateway URL: any https URL, or plain http to the local
// machine only. Purely textual: nothing is resolved or decoded.
bool validBaseURL(std::string_view url);

// Whether the text is "http://", one of the loopback hosts, an optional port of 1 to 5
// digits, then nothing or a "/". Checks neither length nor bytes: validBaseURL does that.
bool loopbackHTTP(std::string_view url);

// The URL as it may be shown, in three pieces to be written one after the other: a user
// name and password before the host ("user:pw@") read "***" instead, all else stays as
// written. Without them, `head` is the whole URL and the others are empty.
struct shownURL {
  std::string_view head, stars, tail;  // tail begins with the "@" that ends the userinfo
};
shownURL withHiddenUserinfo(std::string_view url);

}  // namespace trampoline
