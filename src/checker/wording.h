#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "checker/report.h"

namespace trampoline::checker {

// The words both forms of the report use, so that they say the same.

// The value in upper-case hex digits, at least as many as given.
std::string hexNumber(uint32_t value, int digits);

// Appends the number in decimal digits.
void appendNumber(std::string& out, size_t n);

// The key as it may be shown: whole when it looks like a key (ASCII letters, digits and "_",
// at most 32 bytes), else empty. A secret pasted as a key thus shows none of it.
std::string_view shownKey(std::string_view key);

// What a skipped line's unknown key is: `unknown key "name"`, or, when it does not look like
// a key, `an unknown key of N bytes` (where it is, the finding tells).
void appendUnknownKey(std::string& out, const lineReport& line);

// A stable name for tools: "admitted", "unknown-key", ...
std::string_view verdictCode(verdict what);
std::string_view hintCode(hintKind kind);
std::string_view routeCode(route outcome);

// A sentence on what to change.
std::string hintText(const hint& h);

// The gateway URL as it may be shown: its user name and password as "***".
std::string shownGateway(std::string_view url);

// Why the gateway URL does not route, with a code for tools; empty texts when it does.
refusal urlProblem(const report& r);

}  // namespace trampoline::checker
