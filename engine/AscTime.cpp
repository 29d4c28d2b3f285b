/*
 * Formats a time in the layout of asctime; the weekday and month are checked before they index the
 * name tables.
 */
#include "engine/AscTime.h"

#include <cstdio>

std::string AscTimeText(const std::tm& t) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* day = t.tm_wday >= 0 && t.tm_wday < 7 ? kDays[t.tm_wday] : "???";
  const char* month = t.tm_mon >= 0 && t.tm_mon < 12 ? kMonths[t.tm_mon] : "???";
  const long long year = 1900LL + t.tm_year;
  // Five numbers of at most 11 characters each and the fixed parts stay below 70 characters.
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %lld\n", day, month,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, year);
  return buffer;
}
