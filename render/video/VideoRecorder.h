#pragma once
// FVideoRecorder: writes a movie file from 8-bit BGRA frames of one size. The
// container comes from the file name's extension and the video codec is that
// container's default; frames are converted to YUV 4:2:0 and encoded at a
// fixed, rational frame rate. Close drains the codec and writes the trailer.
// Not thread-safe: each recorder is used from one thread at a time.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/Color.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"
#include "engine/sequencer/FrameRate.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVStream;

struct FVideoRecorder {
  FVideoRecorder();
  ~FVideoRecorder();
  FVideoRecorder(const FVideoRecorder&) = delete;
  FVideoRecorder& operator=(const FVideoRecorder&) = delete;
  FVideoRecorder(FVideoRecorder&&) noexcept;
  FVideoRecorder& operator=(FVideoRecorder&&) noexcept;

  // True when the file is ready for frames. An open recorder closes its
  // current file first. Bit rate in kbit/s.
  bool Open(const FString& FileName, int32 Width, int32 Height, FFrameRate FrameRate, int32 BitRateKbps);
  bool Open(const FString& FileName, int32 FrameWidth, int32 FrameHeight, int32 FramesPerSecond, int32 BitRateKbps) {
    return Open(FileName, FrameWidth, FrameHeight, FFrameRate(FramesPerSecond, 1), BitRateKbps);
  }
  // Width * height pixels, rows top to bottom. A frame of another size is
  // refused; false also when closed or when the codec refuses the frame.
  bool EncodeFrame(std::span<const FColor> Pixels);
  // False when not open.
  bool Close();

  bool IsOpen() const noexcept { return bIsOpen; }
  int64 GetFrameCount() const noexcept { return FrameCount; }
  int32 GetWidth() const noexcept { return Width; }
  int32 GetHeight() const noexcept { return Height; }
  // The last failure, for callers that report it; empty after a good open.
  const FString& GetLastError() const noexcept { return LastError; }

 private:
  struct FHandles;
  bool Fail(const FString& Message);
  bool WritePendingPackets();

  std::unique_ptr<FHandles> Handles;
  int64 FrameCount = 0;
  int32 Width = 0;
  int32 Height = 0;
  bool bIsOpen = false;
  FString LastError;
};
