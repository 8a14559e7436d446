/*
 * Converts between a count of 100 ns ticks and calendar dates, clock times, Unix seconds and text.
 * Two helpers do the calendar arithmetic in days relative to 1970, one in each direction, and
 * kEpochDays shifts between that base and year 1, where ticks begin. Fields are checked by
 * Validate before they become ticks, both in the constructor and in the parser. No field is
 * stored: the getters and ToString work year, month, day and time out of the ticks again.
 */
#include "engine/core/DateTime.h"

#include <chrono>
#include <ctime>

namespace {

// Days between 1970-01-01 and the civil date (proleptic Gregorian calendar).
constexpr int64 DaysFromCivil(int64 y, int64 m, int64 d) {
  // Years run from March here, which puts the leap day at the very end; January and February
  // belong to the year before.
  y -= m <= 2;
  // The calendar repeats after 400 years, or 146097 days. Subtracting 399 makes the division round
  // down for negative years, so yoe stays within 0 to 399.
  const int64 era = (y >= 0 ? y : y - 399) / 400;
  const int64 yoe = y - era * 400;
  // With March as month 0, (153 * m + 2) / 5 is the number of days before a month: 31 for April
  // (155 / 5), 61 for May (308 / 5).
  const int64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468
  // gives 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same eras and March-based years.
constexpr void CivilFromDays(int64 z, int32& year, int32& month, int32& day) {
  z += 719468;
  const int64 era = (z >= 0 ? z : z - 146096) / 146097;
  const int64 doe = z - era * 146097;
  // Takes out the leap days so that dividing by 365 gives the year. Day 1460 is the leap day
  // ending year 3: (1460 - 1) / 365 is 3, where a plain division would give 4.
  const int64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64 mp = (5 * doy + 2) / 153;
  day = static_cast<int32>(doy - (153 * mp + 2) / 5 + 1);
  // Turns the March-based month back: 0 becomes 3 and 10 becomes 1. January and February then get
  // their year back on the next line.
  month = static_cast<int32>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int32>(yoe + era * 400 + (month <= 2));
}

// Comes to 719162.
constexpr int64 kEpochDays = -DaysFromCivil(1, 1, 1);  // days from 0001-01-01 to 1970-01-01
constexpr int64 kUnixEpochTicks = kEpochDays * ETimespan::TicksPerDay;

// Takes both results from one clock reading, so Now() looks up the zone offset for the very moment
// it returns. A microsecond is 10 ticks.
int64 UtcTicksNow(std::time_t& seconds) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  seconds = static_cast<std::time_t>(sinceEpoch / 1'000'000);
  return kUnixEpochTicks + sinceEpoch * 10;
}

// Wants exactly `count` digits. On failure `pos` and `value` may already have moved, so callers
// give up instead of trying something else.
bool ReadDigits(std::string_view text, std::size_t& pos, int count, int32& value) {
  value = 0;
  for (int i = 0; i < count; ++i, ++pos) {
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return false;
    value = value * 10 + (text[pos] - '0');
  }
  return true;
}

// Moves `pos` on a match alone, so optional parts can be tried one after another.
bool Accept(std::string_view text, std::size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

}  // namespace

FDateTime::FDateTime(int32 year, int32 month, int32 day, int32 hour, int32 minute, int32 second, int32 millisecond) {
  // Returning here leaves Ticks at its initial 0.
  if (!Validate(year, month, day, hour, minute, second, millisecond)) return;
  Ticks = (DaysFromCivil(year, month, day) + kEpochDays) * ETimespan::TicksPerDay + hour * ETimespan::TicksPerHour +
          minute * ETimespan::TicksPerMinute + second * ETimespan::TicksPerSecond +
          millisecond * ETimespan::TicksPerMillisecond;
}

bool FDateTime::Validate(int32 year, int32 month, int32 day, int32 hour, int32 minute, int32 second,
                         int32 millisecond) {
  // Second 60 is refused, so a leap second can't be represented.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) &&
         hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 && millisecond >= 0 &&
         millisecond <= 999;
}

// 2024 and 2000 are leap years, 1900 isn't.
bool FDateTime::IsLeapYear(int32 year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32 FDateTime::DaysInMonth(int32 year, int32 month) {
  static constexpr int32 kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return (month == 2 && IsLeapYear(year)) ? 29 : kDays[month - 1];
}

FDateTime FDateTime::Now() {
  std::time_t seconds = 0;
  const int64 utc = UtcTicksNow(seconds);
  std::tm local{};
  if (!::localtime_r(&seconds, &local)) return FDateTime(utc);
  // tm_gmtoff is the zone's offset in seconds east of UTC, with summer time included for that
  // moment.
  return FDateTime(utc + static_cast<int64>(local.tm_gmtoff) * ETimespan::TicksPerSecond);
}

FDateTime FDateTime::UtcNow() {
  std::time_t seconds = 0;
  return FDateTime(UtcTicksNow(seconds));
}

// The last tick of 9999-12-31, one before the year 10000 would begin.
FDateTime FDateTime::MaxValue() { return FDateTime(FDateTime(9999, 12, 31).Ticks + ETimespan::TicksPerDay - 1); }

FDateTime FDateTime::FromUnixTimestamp(int64 seconds) {
  return FDateTime(kUnixEpochTicks + seconds * ETimespan::TicksPerSecond);
}

int64 FDateTime::ToUnixTimestamp() const {
  // Negative before 1970: one tick before it gives -1, where plain division would give 0.
  const int64 rel = Ticks - kUnixEpochTicks;
  // Floor, so that times before 1970 round towards the past.
  return rel >= 0 ? rel / ETimespan::TicksPerSecond
                  : -((-rel + ETimespan::TicksPerSecond - 1) / ETimespan::TicksPerSecond);
}

void FDateTime::GetDate(int32& year, int32& month, int32& day) const {
  CivilFromDays(Ticks / ETimespan::TicksPerDay - kEpochDays, year, month, day);
}

int32 FDateTime::GetYear() const {
  int32 y, m, d;
  GetDate(y, m, d);
  return y;
}

int32 FDateTime::GetMonth() const {
  int32 y, m, d;
  GetDate(y, m, d);
  return m;
}

int32 FDateTime::GetDay() const {
  int32 y, m, d;
  GetDate(y, m, d);
  return d;
}

FString FDateTime::ToString() const { return ToString("%Y.%m.%d-%H.%M.%S"); }

FString FDateTime::ToString(const char* format) const {
  int32 year, month, day;
  GetDate(year, month, day);
  FString out;
  for (const char* p = format ? format : ""; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    // A lone % at the end is dropped; stepping past it would run over the terminator.
    if (!*++p) break;
    switch (*p) {
      case 'Y':
        out += kelvo::str::Printf("%04d", year);
        break;
      case 'm':
        out += kelvo::str::Printf("%02d", month);
        break;
      case 'd':
        out += kelvo::str::Printf("%02d", day);
        break;
      case 'H':
        out += kelvo::str::Printf("%02d", GetHour());
        break;
      case 'M':
        out += kelvo::str::Printf("%02d", GetMinute());
        break;
      case 'S':
        out += kelvo::str::Printf("%02d", GetSecond());
        break;
      case 's':
        out += kelvo::str::Printf("%03d", GetMillisecond());
        break;
      default:
        out += *p;
        break;  // "%%" and unknown letters print the letter
    }
  }
  return out;
}

// The Z is plain text and nothing is converted, so the value should already be UTC. Ticks below a
// millisecond are cut off.
FString FDateTime::ToIso8601() const { return ToString("%Y-%m-%dT%H:%M:%S.%sZ"); }

// Reads from left to right into locals and writes `out` as the last step, so a failure at any
// point leaves it alone. A date without a time means midnight, and a time without a zone is taken
// as UTC.
bool FDateTime::ParseIso8601(std::string_view text, FDateTime& out) {
  std::size_t pos = 0;
  int32 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int64 fractionTicks = 0, offsetMinutes = 0;
  if (!ReadDigits(text, pos, 4, year) || !Accept(text, pos, '-') || !ReadDigits(text, pos, 2, month) ||
      !Accept(text, pos, '-') || !ReadDigits(text, pos, 2, day))
    return false;
  if (Accept(text, pos, 'T') || Accept(text, pos, 't')) {
    if (!ReadDigits(text, pos, 2, hour) || !Accept(text, pos, ':') || !ReadDigits(text, pos, 2, minute)) return false;
    if (Accept(text, pos, ':')) {
      if (!ReadDigits(text, pos, 2, second)) return false;
      if (Accept(text, pos, '.')) {
        int64 scale = ETimespan::TicksPerSecond;
        int digits = 0;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++digits) {
          // For ".25", scale drops to 1000000 and then 100000, adding 2000000 + 500000 ticks, a
          // quarter of a second. Seven digits bring scale to 1; further ones are read but don't
          // count.
          if (scale > 1) {
            scale /= 10;
            fractionTicks += (text[pos] - '0') * scale;
          }
          if (digits > 32) return false;
        }
        if (digits == 0) return false;
      }
    }
    const bool bUtc = Accept(text, pos, 'Z') || Accept(text, pos, 'z');
    if (!bUtc && pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
      const bool bNegative = text[pos++] == '-';
      int32 offH = 0, offM = 0;
      if (!ReadDigits(text, pos, 2, offH)) return false;
      // After the hours, any text left must be the minutes, with or without a colon.
      const bool bHasMinutes = Accept(text, pos, ':') || pos < text.size();  // "+hh:mm", "+hhmm" or "+hh"
      if (bHasMinutes && !ReadDigits(text, pos, 2, offM)) return false;
      if (offH > 23 || offM > 59) return false;
      offsetMinutes = (bNegative ? -1 : 1) * (offH * 60 + offM);
    }
  }
  // Leftover text fails. The fields are validated before the constructor sees them, because it
  // would turn a bad date into tick 0 without a sign of failure.
  if (pos != text.size() || !Validate(year, month, day, hour, minute, second, 0)) return false;
  // The offset is subtracted to reach UTC: 12:00+02:00 becomes 10:00.
  const int64 ticks = FDateTime(year, month, day, hour, minute, second).Ticks + fractionTicks -
                      offsetMinutes * ETimespan::TicksPerMinute;
  // An offset can push a valid date out of range: 0001-01-01T00:00+01:00 would fall before tick 0.
  if (ticks < 0 || ticks > MaxValue().Ticks) return false;
  out = FDateTime(ticks);
  return true;
}
