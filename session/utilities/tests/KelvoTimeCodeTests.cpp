/*
 * Checks both directions of the time code conversion from tables of cases, including odd text and
 * frame rates of 0 or less.
 */
#include <gtest/gtest.h>

#include "session/utilities/KelvoTimeCode.h"

namespace timecode = kelvo::timecode;

TEST(KelvoTimeCode, SecondsToSMPTE) {
  struct FCase {
    float Seconds;
    int32 FrameRate;
    const char* Expected;
  };
  // Frames are cut, not rounded: 59.99 s at 25 leaves 0.99 * 25 = 24.75, shown as 24.
  const FCase Cases[] = {
      {3725.5f, 30, "01:02:05:15"},
      {125.25f, 24, "02:05:06"},
      {5.5f, 30, "05:15"},
      {59.99f, 25, "59:24"},
      {3599.9995f, 30, "59:59:29"},
      {3600.0f, 30, "01:00:00:00"},
      {0.0f, 24, "00:00"},
      {36000.5f, 24, "10:00:00:12"},
      {5.5f, 0, ""},
      {5.5f, -24, ""},
  };
  for (const FCase& Case : Cases)
    EXPECT_EQ(timecode::SecondsToSMPTE(Case.Seconds, Case.FrameRate), Case.Expected) << Case.Seconds;
}

TEST(KelvoTimeCode, SMPTEToSeconds) {
  struct FCase {
    const char* SMPTE;
    int32 FrameRate;
    float Expected;
  };
  // Empty fields vanish, so "1::2" is 1 s and 2 frames. Numbers are read leniently: " 3x:-1" is 3
  // s less one frame, 2.96 at 25.
  const FCase Cases[] = {
      {"01:02:05:15", 30, 3725.5f},
      {"02:05:12", 24, 125.5f},
      {"05:15", 30, 5.5f},
      {"1::2", 30, 1.0f + 2.0f / 30.0f},
      {"09:00:01:02:03", 30, 62.1f},
      {" 3x:-1", 25, 3.0f - 1.0f / 25.0f},
      {"", 30, 0.0f},
      {"::", 30, 0.0f},
      {"01:00:00:00", 0, 0.0f},
      {"10", -5, 0.0f},
  };
  for (const FCase& Case : Cases)
    EXPECT_NEAR(timecode::SMPTEToSeconds(Case.SMPTE, Case.FrameRate), Case.Expected, 1e-4) << Case.SMPTE;
}
