#pragma once
// FDateTime: a date and time of day in ticks of 100 ns since 0001-01-01 00:00,
// from 0001-01-01 to 9999-12-31. It carries no time zone: Now() is local time,
// UtcNow() is UTC.

#include <compare>

#include "engine/core/String.h"
#include "engine/core/Timespan.h"

class FDateTime {
 public:
  constexpr FDateTime() = default;
  constexpr explicit FDateTime(int64 ticks) : Ticks(ticks) {}
  // An invalid date gives MinValue().
  FDateTime(int32 year, int32 month, int32 day, int32 hour = 0, int32 minute = 0, int32 second = 0,
            int32 millisecond = 0);

  static bool Validate(int32 year, int32 month, int32 day, int32 hour, int32 minute, int32 second, int32 millisecond);
  static bool IsLeapYear(int32 year);
  static int32 DaysInMonth(int32 year, int32 month);

  static FDateTime Now();
  static FDateTime UtcNow();
  static constexpr FDateTime MinValue() { return FDateTime(0); }
  static FDateTime MaxValue();
  static FDateTime FromUnixTimestamp(int64 seconds);
  int64 ToUnixTimestamp() const;

  constexpr int64 GetTicks() const { return Ticks; }
  int32 GetYear() const;
  int32 GetMonth() const;
  int32 GetDay() const;
  int32 GetHour() const { return static_cast<int32>((Ticks / ETimespan::TicksPerHour) % 24); }
  int32 GetMinute() const { return static_cast<int32>((Ticks / ETimespan::TicksPerMinute) % 60); }
  int32 GetSecond() const { return static_cast<int32>((Ticks / ETimespan::TicksPerSecond) % 60); }
  int32 GetMillisecond() const {
    return static_cast<int32>((Ticks % ETimespan::TicksPerSecond) / ETimespan::TicksPerMillisecond);
  }
  FDateTime GetDate() const { return FDateTime(Ticks - Ticks % ETimespan::TicksPerDay); }
  FTimespan GetTimeOfDay() const { return FTimespan(Ticks % ETimespan::TicksPerDay); }

  // "yyyy.mm.dd-hh.mm.ss"
  FString ToString() const;
  // %Y year, %m month, %d day, %H hour, %M minute, %S second, %s milliseconds, %% a percent sign.
  FString ToString(const char* format) const;
  // "yyyy-mm-ddThh:mm:ss.sssZ"
  FString ToIso8601() const;
  // Reads "yyyy-mm-dd" optionally followed by "Thh:mm[:ss[.fraction]]" and "Z" or
  // an offset "+hh[:mm]"; the result is UTC. False leaves `out` unchanged.
  static bool ParseIso8601(std::string_view text, FDateTime& out);

  FTimespan operator-(const FDateTime& o) const { return FTimespan(Ticks - o.Ticks); }
  FDateTime operator+(const FTimespan& span) const { return FDateTime(Ticks + span.GetTicks()); }
  FDateTime operator-(const FTimespan& span) const { return FDateTime(Ticks - span.GetTicks()); }
  FDateTime& operator+=(const FTimespan& span) {
    Ticks += span.GetTicks();
    return *this;
  }
  constexpr auto operator<=>(const FDateTime&) const = default;

 private:
  void GetDate(int32& year, int32& month, int32& day) const;

  int64 Ticks = 0;
};
