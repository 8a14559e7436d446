#pragma once
// Reads a movie file back with libavformat: what its first video stream
// holds, as a test compares it.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/String.h"

namespace kelvo::test {

struct FMovieFacts {
  FString FormatName;  // the demuxer's name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
  FString CodecName;   // e.g. "h264"
  int Width = 0;
  int Height = 0;
  int64_t FrameCount = 0;  // video packets read
  // From the first frame's time stamp to the end of the last frame's.
  double DurationSeconds = 0.0;
  int FrameRateNum = 0;  // average frame rate
  int FrameRateDen = 1;
  std::vector<int64_t> Pts;  // presentation stamps in TimeBase units, sorted
  int TimeBaseNum = 0;
  int TimeBaseDen = 1;
  // How the stream says its pixels are to be read (FFmpeg's enumerations).
  int PixelFormat = -1;
  int ColorSpace = 0, ColorRange = 0, ChromaLocation = 0;
};

// Nothing when the file does not open or holds no video.
std::optional<FMovieFacts> ReadMovie(const FString& FileName);

// The first frame of the first video stream, decoded and converted to 8-bit RGB.
struct FMovieFrame {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgb;  // Width * Height * 3, rows top down
};
std::optional<FMovieFrame> ReadFirstFrame(const FString& FileName);

}  // namespace kelvo::test
