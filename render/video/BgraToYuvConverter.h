#pragma once
// BGRA frames to the encoder's 8-bit YUV 4:2:0, converted in horizontal
// slices on swscale's own threads: on one thread the conversion of a 1080p
// frame takes about a quarter of the encoding thread's time.

#include <memory>
#include <span>

#include "engine/core/Color.h"
#include "engine/core/Types.h"

struct AVFrame;
struct SwsContext;

class FBgraToYuvConverter {
 public:
  // Null when swscale refuses the size. Threads 1 converts on the calling thread.
  static std::unique_ptr<FBgraToYuvConverter> Create(int32 Width, int32 Height, int32 Threads);
  // The threads Create is given by the recorder: half the hardware threads
  // (the encoder has its own), at least one, at most eight.
  static int32 DefaultThreads();
  ~FBgraToYuvConverter();
  FBgraToYuvConverter(const FBgraToYuvConverter&) = delete;
  FBgraToYuvConverter& operator=(const FBgraToYuvConverter&) = delete;

  // Pixels holds Width x Height pixels; Out is a writable YUV420P frame of
  // that size. False (with Out partly written) when swscale fails.
  bool Convert(std::span<const FColor> Pixels, AVFrame& Out);

 private:
  FBgraToYuvConverter(SwsContext* InContext, int32 InWidth, int32 InHeight);
  SwsContext* Context;
  int32 Width;
  int32 Height;
};
