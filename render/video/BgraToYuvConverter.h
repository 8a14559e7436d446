#pragma once
// BGRA frames to the encoder's 8-bit YUV 4:2:0 (BT.601 matrix, limited
// range, chroma centred in each 2x2 block), in bands of rows on the engine's
// thread pool.
//
// 4:2:0 keeps one colour per 2x2 block, so a pixel on a sharp colour edge
// (a saturated rim against a light wall) gets its neighbours' colour back
// from the decoder: a plain conversion turns such edges into dots up to 60
// levels off. Each pixel's luma is therefore chosen against the colour the
// decoder will pair it with, as the value whose decoded R'G'B' lies closest
// to the pixel's own (least squares, the decoder's clipping included). Where
// a pixel's colour is its block's, that is the plain conversion.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/Color.h"
#include "engine/core/Types.h"

struct AVFrame;

class FBgraToYuvConverter {
 public:
  // Null for an empty size. Threads 1 converts on the calling thread.
  static std::unique_ptr<FBgraToYuvConverter> Create(int32 Width, int32 Height, int32 Threads);
  // The threads Create is given by the recorder: half the hardware threads
  // (the encoder has its own), at least one, at most eight.
  static int32 DefaultThreads();

  // Pixels holds Width x Height pixels; Out is a writable YUV420P frame of
  // that size. False (Out untouched) when either does not fit.
  bool Convert(std::span<const FColor> Pixels, AVFrame& Out) const;

  // The luma code (16..235) whose decoded R'G'B', with the block's chroma
  // codes Cb and Cr, is nearest to R, G, B. Exposed for the tests.
  static uint8_t FitLuma(float R, float G, float B, uint8_t Cb, uint8_t Cr);

 private:
  FBgraToYuvConverter(int32 InWidth, int32 InHeight, int32 InThreads);
  void ConvertBlockRows(std::span<const FColor> Pixels, AVFrame& Out, int32 FirstBlockRow, int32 EndBlockRow) const;
  int32 Width;
  int32 Height;
  int32 Threads;
};
