/*
 * Turns a count of seconds into a UTC date and time by integer arithmetic alone. The count is
 * split into whole days and the second of the day, and the days are then reduced to era, year,
 * month and day.
 */
#include "text/utc_time.h"

namespace trampoline {
namespace {

// Pads with zeros up to the given width and writes longer values in full; value must not be
// negative, so the caller writes the sign itself.
void appendDigits(std::string& out, int64_t value, int digits) {
  std::string text;
  for (; value > 0 || static_cast<int>(text.size()) < digits; value /= 10) {
    text.insert(text.begin(), static_cast<char>('0' + value % 10));
  }
  out += text;
}

// Floor division, so that a moment before 1970 falls into the day it belongs to.
int64_t floorDiv(int64_t a, int64_t b) {
  // Division truncates toward zero, so -1 / 86400 is 0 and is lowered to -1, leaving second 86399
  // of that day.
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

}  // namespace

std::string utcTimeText(int64_t secondsSinceEpoch) {
  const int64_t days = floorDiv(secondsSinceEpoch, 86400);
  const int64_t second_of_day = secondsSinceEpoch - days * 86400;
  // The civil date of a day count (H. Hinnant's days-to-civil), in eras of 400 years.
  const int64_t shifted = days + 719468;
  const int64_t era = floorDiv(shifted, 146097);
  const int64_t day_of_era = shifted - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months count from March, which puts the leap day last in the year. For day 0 of 1970,
  // day_of_year is 306 and month_index 10, giving 1 January.
  const int64_t month_index = (5 * day_of_year + 2) / 153;
  const int64_t day = day_of_year - (153 * month_index + 2) / 5 + 1;
  const int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);

  std::string out;
  if (year < 0) out += '-';
  appendDigits(out, year < 0 ? -year : year, 4);
  out += '-';
  appendDigits(out, month, 2);
  out += '-';
  appendDigits(out, day, 2);
  out += 'T';
  appendDigits(out, second_of_day / 3600, 2);
  out += ':';
  appendDigits(out, second_of_day / 60 % 60, 2);
  out += ':';
  appendDigits(out, second_of_day % 60, 2);
  out += 'Z';
  return out;
}

}  // namespace trampoline
