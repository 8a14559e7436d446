/*
 * Converts time spans from floating-point units and to and from text. The From functions multiply
 * by a ticks constant and pass through FromTicksDouble, which rounds and limits the result. Parse
 * walks the text once with a shared position that ReadNumber advances, and assigns its output only
 * after all checks have passed.
 */
#include "engine/core/Timespan.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

FTimespan FromTicksDouble(double ticks) {
  if (std::isnan(ticks)) return FTimespan();
  // The int64 maximum is not representable as a double and rounds up to 2^63, so `>=` below is
  // needed: converting 2^63 itself would overflow.
  constexpr double kMax = static_cast<double>(std::numeric_limits<int64>::max());
  if (ticks >= kMax) return FTimespan(std::numeric_limits<int64>::max());
  if (ticks <= -kMax) return FTimespan(std::numeric_limits<int64>::min());
  return FTimespan(static_cast<int64>(std::llround(ticks)));
}

// Reads 1..maxDigits decimal digits at `pos`.
bool ReadNumber(std::string_view text, std::size_t& pos, int maxDigits, int64& value, int* digits = nullptr) {
  int n = 0;
  value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && n < maxDigits) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++n;
  }
  if (digits) *digits = n;
  // Fails when another digit follows the permitted ones, so "123" is refused for a two-digit field
  // instead of being split.
  return n > 0 && !(pos < text.size() && text[pos] >= '0' && text[pos] <= '9');
}

}  // namespace

FTimespan FTimespan::FromDays(double days) { return FromTicksDouble(days * ETimespan::TicksPerDay); }
FTimespan FTimespan::FromHours(double hours) { return FromTicksDouble(hours * ETimespan::TicksPerHour); }
FTimespan FTimespan::FromMinutes(double minutes) { return FromTicksDouble(minutes * ETimespan::TicksPerMinute); }
FTimespan FTimespan::FromSeconds(double seconds) { return FromTicksDouble(seconds * ETimespan::TicksPerSecond); }
FTimespan FTimespan::FromMilliseconds(double ms) { return FromTicksDouble(ms * ETimespan::TicksPerMillisecond); }

FString FTimespan::ToString() const {
  // The sign is printed once in front, so the components, which are negative in a negative span,
  // are made absolute. Anything below a millisecond is cut off: -5000 ticks print as
  // "-00:00:00.000".
  const char sign = Ticks < 0 ? '-' : '+';
  const auto days = std::llabs(GetDays());
  const int hours = std::abs(GetHours()), minutes = std::abs(GetMinutes()), seconds = std::abs(GetSeconds());
  const int millis = std::abs(GetFractionMilli());
  if (days == 0) return kelvo::str::Printf("%c%02d:%02d:%02d.%03d", sign, hours, minutes, seconds, millis);
  return kelvo::str::Printf("%c%lld.%02d:%02d:%02d.%03d", sign, days, hours, minutes, seconds, millis);
}

bool FTimespan::Parse(std::string_view text, FTimespan& out) {
  std::size_t pos = 0;
  bool bNegative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) bNegative = text[pos++] == '-';

  int64 days = 0, hours = 0, minutes = 0, seconds = 0, fraction = 0;
  int64 first = 0;
  // The largest span is about 10.7 million days.
  if (!ReadNumber(text, pos, 8, first)) return false;
  // Only the character after the first number tells whether it was days or hours. Eight digits are
  // therefore let through for either, and the range check further down refuses "25:00:00".
  if (pos < text.size() && text[pos] == '.') {
    days = first;
    ++pos;
    if (!ReadNumber(text, pos, 2, hours)) return false;
  } else {
    hours = first;
  }
  if (pos >= text.size() || text[pos++] != ':' || !ReadNumber(text, pos, 2, minutes)) return false;
  if (pos >= text.size() || text[pos++] != ':' || !ReadNumber(text, pos, 2, seconds)) return false;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    int digits = 0;
    if (!ReadNumber(text, pos, 9, fraction, &digits)) return false;
    // ".5" is read as 5 with one digit and scaled to 500,000,000 ns, which is 5,000,000 ticks.
    for (; digits < 9; ++digits) fraction *= 10;  // to nanoseconds
  }
  if (pos != text.size()) return false;
  if (hours > 23 || minutes > 59 || seconds > 59 || days > 10'675'199) return false;

  const int64 rest = hours * ETimespan::TicksPerHour + minutes * ETimespan::TicksPerMinute +
                     seconds * ETimespan::TicksPerSecond + fraction / 100;
  // Compared by subtraction because adding first could overflow. The magnitude stays within the
  // int64 maximum, so negating it below is well defined too.
  if (days * ETimespan::TicksPerDay > std::numeric_limits<int64>::max() - rest) return false;
  const int64 ticks = days * ETimespan::TicksPerDay + rest;
  out = FTimespan(bNegative ? -ticks : ticks);
  return true;
}
