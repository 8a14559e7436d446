/*
 * Converts between seconds and colon-separated time codes whose last field counts frames. Writing
 * drops leading hours and minutes that are zero, so reading assigns the fields from the right.
 */
#include "session/utilities/KelvoTimeCode.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kelvo::timecode {

namespace {

// Leading blanks and a sign are read; reading stops at the first other character.
int64 ReadField(const FString& Field) {
  const long long Value = std::strtoll(Field.c_str(), nullptr, 10);
  // The clamp keeps the later Hours * 3600 far inside 64 bits. An empty field reads as 0.
  return std::clamp<long long>(Value, INT_MIN, INT_MAX);
}

}  // namespace

FString SecondsToSMPTE(float Seconds, int32 FrameRate) {
  if (FrameRate <= 0 || !std::isfinite(Seconds)) return FString();
  // Hours, minutes and seconds all come from the same whole seconds, so an
  // hour boundary cannot be crossed by rounding alone.
  const double Whole = std::trunc(double(Seconds));
  // Checked before the cast, since converting a double beyond int64 is undefined.
  if (std::abs(Whole) > double(INT64_MAX / 2)) return FString();
  const int64 S = int64(Whole);
  const int64 Hours = S / 3600;
  const int64 Minutes = (S % 3600) / 60;
  // The fraction is cut to whole frames: 3661.5 at 24 gives 01:01:01:12.
  const int64 Frames = int64(float(FrameRate) * (Seconds - float(S)));
  if (Hours != 0)
    return str::Printf("%02lld:%02lld:%02lld:%02lld", (long long)Hours, (long long)Minutes, (long long)(S % 60),
                       (long long)Frames);
  if (Minutes > 0)
    return str::Printf("%02lld:%02lld:%02lld", (long long)Minutes, (long long)(S % 60), (long long)Frames);
  return str::Printf("%02lld:%02lld", (long long)(S % 60), (long long)Frames);
}

float SMPTEToSeconds(const FString& SMPTE, int32 FrameRate) {
  if (FrameRate <= 0) return 0.0f;
  std::vector<FString> Fields;
  std::size_t Start = 0;
  while (Start <= SMPTE.size()) {
    std::size_t End = SMPTE.find(':', Start);
    if (End == FString::npos) End = SMPTE.size();
    // Empty fields are dropped, so "1::2" reads as 1 second and 2 frames.
    if (End > Start) Fields.push_back(SMPTE.substr(Start, End - Start));
    Start = End + 1;
  }
  while (Fields.size() < 4) Fields.insert(Fields.begin(), FString());
  // Short codes were padded in front up to four fields; of longer ones only the last four count.
  const std::size_t First = Fields.size() - 4;
  const int64 Hours = ReadField(Fields[First]), Minutes = ReadField(Fields[First + 1]);
  const int64 Secs = ReadField(Fields[First + 2]), Frames = ReadField(Fields[First + 3]);
  // "01:15:12" at 24 gives 12/24 + 60 + 15 = 75.5.
  return float(Frames) / float(FrameRate) + float(Hours * 3600 + Minutes * 60 + Secs);
}

}  // namespace kelvo::timecode
