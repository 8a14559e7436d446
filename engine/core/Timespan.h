/*
 * Holds a duration as one signed 64-bit tick count, from which components, totals and comparisons
 * are computed on demand. The Get functions for single components return what is left after the
 * larger units, whereas the GetTotal functions express the whole span in one unit. Arithmetic and
 * ordering work directly on the ticks.
 */
#pragma once
// FTimespan: a signed duration in ticks of 100 ns. Its text form is
// "[+|-][d.]hh:mm:ss.fff", with the days only when there are any.

#include <compare>

#include "engine/core/String.h"

namespace ETimespan {
// One tick is 100 ns, so 10,000 make a millisecond. The larger constants build on one another up
// to 864,000,000,000 ticks a day, which needs 64 bits.
inline constexpr int64 TicksPerMillisecond = 10'000;
inline constexpr int64 TicksPerSecond = 10'000'000;
inline constexpr int64 TicksPerMinute = 60 * TicksPerSecond;
inline constexpr int64 TicksPerHour = 60 * TicksPerMinute;
inline constexpr int64 TicksPerDay = 24 * TicksPerHour;
}  // namespace ETimespan

class FTimespan {
 public:
  constexpr FTimespan() = default;
  constexpr explicit FTimespan(int64 ticks) : Ticks(ticks) {}
  constexpr FTimespan(int32 hours, int32 minutes, int32 seconds) : FTimespan(0, hours, minutes, seconds) {}
  // The components are simply added up, so they may exceed their usual range or be negative: 90
  // minutes equal 1 hour and 30 minutes. The 64-bit constants widen the products before they can
  // overflow int32. Nanoseconds below a full tick are dropped.
  constexpr FTimespan(int32 days, int32 hours, int32 minutes, int32 seconds, int32 fractionNano = 0)
      : Ticks(days * ETimespan::TicksPerDay + hours * ETimespan::TicksPerHour + minutes * ETimespan::TicksPerMinute +
              seconds * ETimespan::TicksPerSecond + fractionNano / 100) {}

  static constexpr FTimespan Zero() { return FTimespan(); }
  static FTimespan FromDays(double days);
  static FTimespan FromHours(double hours);
  static FTimespan FromMinutes(double minutes);
  static FTimespan FromSeconds(double seconds);
  static FTimespan FromMilliseconds(double milliseconds);

  constexpr int64 GetTicks() const { return Ticks; }
  // Components; they carry the sign of the span.
  constexpr int32 GetDays() const { return static_cast<int32>(Ticks / ETimespan::TicksPerDay); }
  // Division and remainder both round towards zero, so a span of -90 minutes gives -1 hour and -30
  // minutes.
  constexpr int32 GetHours() const { return static_cast<int32>((Ticks / ETimespan::TicksPerHour) % 24); }
  constexpr int32 GetMinutes() const { return static_cast<int32>((Ticks / ETimespan::TicksPerMinute) % 60); }
  constexpr int32 GetSeconds() const { return static_cast<int32>((Ticks / ETimespan::TicksPerSecond) % 60); }
  constexpr int32 GetFractionMilli() const {
    return static_cast<int32>((Ticks % ETimespan::TicksPerSecond) / ETimespan::TicksPerMillisecond);
  }
  // At most 999,999,900 in magnitude, which fits int32; the result is a multiple of 100.
  constexpr int32 GetFractionNano() const { return static_cast<int32>((Ticks % ETimespan::TicksPerSecond) * 100); }

  // The ticks become a double before the division, which keeps the fraction: 90 minutes are 1.5
  // total hours.
  double GetTotalDays() const { return double(Ticks) / ETimespan::TicksPerDay; }
  double GetTotalHours() const { return double(Ticks) / ETimespan::TicksPerHour; }
  double GetTotalMinutes() const { return double(Ticks) / ETimespan::TicksPerMinute; }
  double GetTotalSeconds() const { return double(Ticks) / ETimespan::TicksPerSecond; }
  double GetTotalMilliseconds() const { return double(Ticks) / ETimespan::TicksPerMillisecond; }

  constexpr bool IsZero() const { return Ticks == 0; }

  constexpr FTimespan operator+(const FTimespan& o) const { return FTimespan(Ticks + o.Ticks); }
  constexpr FTimespan operator-(const FTimespan& o) const { return FTimespan(Ticks - o.Ticks); }
  constexpr FTimespan operator-() const { return FTimespan(-Ticks); }
  FTimespan& operator+=(const FTimespan& o) {
    Ticks += o.Ticks;
    return *this;
  }
  FTimespan& operator-=(const FTimespan& o) {
    Ticks -= o.Ticks;
    return *this;
  }
  // Compares the tick counts; defaulting it also supplies == and !=.
  constexpr auto operator<=>(const FTimespan&) const = default;

  // "+00:00:00.000", "-1.02:03:04.005"
  FString ToString() const;
  // Reads "[+|-][d.]hh:mm:ss[.fraction]" (hours below 24, minutes and seconds
  // below 60, up to 9 fraction digits); false leaves `out` unchanged.
  static bool Parse(std::string_view text, FTimespan& out);

 private:
  // The only state; negative for spans that run backwards.
  int64 Ticks = 0;
};
