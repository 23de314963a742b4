#pragma once

#include <cstdint>
#include <string>

namespace trampoline {

// The moment, in seconds since 1970-01-01 00:00:00 UTC, as ISO 8601 writes it in UTC:
// "2026-12-18T21:30:05Z". Moments before 1970 are written as well (the proleptic Gregorian
// calendar), so that a wrong clock shows as what it is.
std::string utcTimeText(int64_t secondsSinceEpoch);

}  // namespace trampoline
