#include "text/utc_time.h"

#include <gtest/gtest.h>

namespace trampoline {
namespace {

TEST(UtcTimeText, WritesTheMomentAsIso8601InUtc) {
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {1797629405, "2026-12-18T21:30:05Z"},
      {951782400, "2000-02-29T00:00:00Z"},   // a leap day of a year divisible by 400
      {4107542399, "2100-02-28T23:59:59Z"},  // 2100 is no leap year
      {4107542400, "2100-03-01T00:00:00Z"},
      {1735689599, "2024-12-31T23:59:59Z"},
      {-1, "1969-12-31T23:59:59Z"},  // a clock set before 1970
      {253402300799, "9999-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(utcTimeText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace trampoline
