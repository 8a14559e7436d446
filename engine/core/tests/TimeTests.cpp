/*
 * Checks time spans, calendar dates and the platform clock against fixed values. The parsing tests
 * run tables of text and expected result, and start the output at a marker value so that a failed
 * parse can be seen to leave it alone. Formatting and parsing are also run against each other, so
 * a change to one text form has to be made on both sides.
 */
#include <gtest/gtest.h>

#include "engine/core/DateTime.h"
#include "engine/core/PlatformTime.h"
#include "engine/core/Timespan.h"

TEST(Timespan, ToStringWritesSignDaysAndMilliseconds) {
  struct Case {
    FTimespan Span;
    const char* Text;
  };
  // The five-part constructor takes days, hours, minutes, seconds and nanoseconds, so 6'000'000
  // shows as .006. Days appear only when there are some: 49.5 hours is 2 days and 1:30, written
  // +2.01:30:00.000.
  const Case cases[] = {
      {FTimespan(), "+00:00:00.000"},
      {FTimespan(1, 2, 3), "+01:02:03.000"},
      {FTimespan(2, 3, 4, 5, 6'000'000), "+2.03:04:05.006"},
      {-FTimespan(1, 2, 3, 4, 5'000'000), "-1.02:03:04.005"},
      {FTimespan::FromMilliseconds(-1), "-00:00:00.001"},
      {FTimespan::FromHours(49.5), "+2.01:30:00.000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Span.ToString(), c.Text);
    FTimespan back;
    ASSERT_TRUE(FTimespan::Parse(c.Text, back)) << c.Text;
    EXPECT_EQ(back, c.Span) << c.Text;
  }
}

TEST(Timespan, ParseAcceptsTheFormWithOrWithoutSignDaysAndFraction) {
  struct Case {
    const char* Text;
    bool Ok;
    int64 Ticks;
  };
  // A tick is 100 ns, so seven fraction digits are exact. Digits eight and nine are accepted but
  // cut off, and a tenth is refused. The last two rows do not fit in 64-bit ticks: 10675199 days
  // alone still fit, but less than three hours remain above them, so adding 23:59:59.999
  // overflows.
  const Case cases[] = {
      {"01:02:03", true, FTimespan(1, 2, 3).GetTicks()},
      {"+01:02:03", true, FTimespan(1, 2, 3).GetTicks()},
      {"-00:00:01", true, -ETimespan::TicksPerSecond},
      {"3.00:00:00", true, 3 * ETimespan::TicksPerDay},
      {"00:00:00.5", true, ETimespan::TicksPerSecond / 2},
      {"00:00:00.1234567", true, 1'234'567},
      {"00:00:00.123456789", true, 1'234'567},
      {"1:2:3", true, FTimespan(1, 2, 3).GetTicks()},
      {"", false, 0},
      {"+", false, 0},
      {"12:00", false, 0},
      {"24:00:00", false, 0},
      {"00:60:00", false, 0},
      {"00:00:60", false, 0},
      {"00:00:00.", false, 0},
      {"00:00:00.1234567890", false, 0},
      {"00:00:00 ", false, 0},
      {"aa:bb:cc", false, 0},
      {"1.2.3:00:00", false, 0},
      {"99999999.00:00:00", false, 0},
      {"10675199.23:59:59.999", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // 77 ticks is the marker that must survive a refused text.
    FTimespan out(77);
    EXPECT_EQ(FTimespan::Parse(c.Text, out), c.Ok);
    EXPECT_EQ(out.GetTicks(), c.Ok ? c.Ticks : 77);
  }
}

TEST(Timespan, ArithmeticAndTotals) {
  const FTimespan a = FTimespan::FromSeconds(90);
  EXPECT_DOUBLE_EQ(a.GetTotalSeconds(), 90.0);
  EXPECT_DOUBLE_EQ(a.GetTotalMinutes(), 1.5);
  // The getters without Total give one field of the split span: 90 seconds is 1 minute and 30
  // seconds, while the total is 1.5 minutes.
  EXPECT_EQ(a.GetMinutes(), 1);
  EXPECT_EQ(a.GetSeconds(), 30);
  EXPECT_EQ((a + FTimespan::FromMinutes(1)).GetTotalSeconds(), 150.0);
  EXPECT_EQ((a - FTimespan::FromMinutes(2)).GetTotalSeconds(), -30.0);
  EXPECT_LT(FTimespan::FromSeconds(1), FTimespan::FromSeconds(2));
}

TEST(DateTime, CalendarFieldsAndFormatting) {
  const FDateTime t(2024, 2, 29, 10, 20, 30, 45);
  EXPECT_EQ(t.GetYear(), 2024);
  EXPECT_EQ(t.GetMonth(), 2);
  EXPECT_EQ(t.GetDay(), 29);
  EXPECT_EQ(t.GetHour(), 10);
  EXPECT_EQ(t.GetMinute(), 20);
  EXPECT_EQ(t.GetSecond(), 30);
  EXPECT_EQ(t.GetMillisecond(), 45);
  EXPECT_EQ(t.ToString(), "2024.02.29-10.20.30");
  EXPECT_EQ(t.ToString("%Y.%m.%d"), "2024.02.29");
  // Here %s stands for the milliseconds, padded to three digits, and %% for a percent sign.
  EXPECT_EQ(t.ToString("%H.%M.%S.%s 100%%"), "10.20.30.045 100%");
  EXPECT_EQ(t.ToIso8601(), "2024-02-29T10:20:30.045Z");

  // Ticks count from the first day of year 1, while Unix timestamps count from 1970.
  EXPECT_EQ(FDateTime(1, 1, 1).GetTicks(), 0);
  EXPECT_EQ(FDateTime(1970, 1, 1).ToUnixTimestamp(), 0);
  EXPECT_EQ(FDateTime::FromUnixTimestamp(1714558830).ToString(), "2024.05.01-10.20.30");
  EXPECT_EQ(FDateTime::MaxValue().ToString("%Y-%m-%d %H:%M:%S.%s"), "9999-12-31 23:59:59.999");
  EXPECT_EQ(FDateTime(2023, 2, 29), FDateTime::MinValue());  // not a leap year
  // Years divisible by 100 are leap years only when 400 divides them too, so 1900 fails and 2000
  // passes. An impossible date gives MinValue and does not roll over into March.
  EXPECT_EQ(FDateTime(1900, 2, 29), FDateTime::MinValue());
  EXPECT_NE(FDateTime(2000, 2, 29), FDateTime::MinValue());
}

TEST(DateTime, DifferencesAreTimespans) {
  const FDateTime a(2024, 12, 31, 23, 0, 0);
  const FDateTime b(2025, 1, 1, 1, 30, 0);
  EXPECT_EQ((b - a).ToString(), "+02:30:00.000");
  EXPECT_EQ(a + (b - a), b);
  EXPECT_LT(a, b);
}

TEST(DateTime, ParseIso8601) {
  struct Case {
    const char* Text;
    bool Ok;
    FDateTime Value;
  };
  // A zone offset is subtracted to reach UTC: 12:20:30+02:00 is 10:20:30, and 00:30 at +01:00
  // falls on the day before. In the last row that subtraction would land before year 1, so the
  // text is refused.
  const Case cases[] = {
      {"2024-05-01", true, FDateTime(2024, 5, 1)},
      {"2024-05-01T10:20:30Z", true, FDateTime(2024, 5, 1, 10, 20, 30)},
      {"2024-05-01T10:20:30.5Z", true, FDateTime(2024, 5, 1, 10, 20, 30, 500)},
      {"2024-05-01T10:20", true, FDateTime(2024, 5, 1, 10, 20)},
      {"2024-05-01T12:20:30+02:00", true, FDateTime(2024, 5, 1, 10, 20, 30)},
      {"2024-05-01T08:20:30-0200", true, FDateTime(2024, 5, 1, 10, 20, 30)},
      {"2024-05-01T00:30:00+01:00", true, FDateTime(2024, 4, 30, 23, 30)},
      {"2024-13-01", false, {}},
      {"2024-02-30", false, {}},
      {"2024-05-01T25:00:00Z", false, {}},
      {"2024-05-01T10:20:30Zjunk", false, {}},
      {"2024/05/01", false, {}},
      {"", false, {}},
      {"0001-01-01T00:00:00+01:00", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    FDateTime out(123);
    EXPECT_EQ(FDateTime::ParseIso8601(c.Text, out), c.Ok);
    EXPECT_EQ(out, c.Ok ? c.Value : FDateTime(123));
  }
  // The 45 milliseconds make the round trip cover the fraction as well.
  const FDateTime t(2024, 5, 1, 10, 20, 30, 45);
  FDateTime back;
  ASSERT_TRUE(FDateTime::ParseIso8601(t.ToIso8601(), back));
  EXPECT_EQ(back, t);
}

TEST(DateTime, NowIsNearUtcNowAndTheClockMovesForward) {
  const FTimespan offset = FDateTime::Now() - FDateTime::UtcNow();
  // Zone offsets reach 14 hours. The extra 0.01 hour, 36 seconds, covers the time between the two
  // clock reads.
  EXPECT_LE(std::abs(offset.GetTotalHours()), 14.01);
  EXPECT_GT(FDateTime::UtcNow().GetYear(), 2000);
  const double t0 = FPlatformTime::Seconds();
  // Two reads may return the same value, so equality has to pass.
  EXPECT_GE(FPlatformTime::Seconds(), t0);
}
