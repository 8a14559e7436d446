#include "render/video/BgraToYuvConverter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "engine/tasks/ParallelFor.h"

namespace {

// BT.601, limited range: what decoders assume for a stream tagged so (and
// what swscale wrote before). Forward, for 8-bit R'G'B' in 0..255.
constexpr float KYr = 0.256788f, KYg = 0.504129f, KYb = 0.097906f;
constexpr float KCbR = -0.148223f, KCbG = -0.290993f, KCbB = 0.439216f;
constexpr float KCrR = 0.439216f, KCrG = -0.367788f, KCrB = -0.071427f;
// Inverse: R' = A (Y - 16) + offset, the offsets set by the chroma.
constexpr float KA = 255.0f / 219.0f;
constexpr float KRCr = 1.596027f, KGCb = -0.391762f, KGCr = -0.812968f, KBCb = 2.017232f;

uint8_t ToCode(float V, float Lo, float Hi) {
  return static_cast<uint8_t>(static_cast<int32>(std::clamp(V, Lo, Hi) + 0.5f));
}

float SquaredError(float U, const std::array<float, 3>& Offset, const std::array<float, 3>& Target) {
  float Sum = 0.0f;
  for (int C = 0; C < 3; ++C) {
    const float D = std::clamp(U + Offset[C], 0.0f, 255.0f) - Target[C];
    Sum += D * D;
  }
  return Sum;
}

}  // namespace

uint8_t FBgraToYuvConverter::FitLuma(float R, float G, float B, uint8_t Cb, uint8_t Cr) {
  const float Db = static_cast<float>(Cb) - 128.0f, Dr = static_cast<float>(Cr) - 128.0f;
  const std::array<float, 3> Offset{KRCr * Dr, KGCb * Db + KGCr * Dr, KBCb * Db};
  const std::array<float, 3> Target{R, G, B};
  // U = A (Y - 16) is the grey every channel shares. Without clipping the
  // best U is the mean of what each channel asks for.
  float Best = (Target[0] - Offset[0] + Target[1] - Offset[1] + Target[2] - Offset[2]) / 3.0f;
  const auto Unclipped = [&](float U) {
    for (int C = 0; C < 3; ++C)
      if (U + Offset[C] < 0.0f || U + Offset[C] > 255.0f) return false;
    return true;
  };
  if (!Unclipped(Best)) {
    // Some channel clips there: the error is a quadratic on each stretch
    // between the points where a channel starts or stops clipping; take the
    // best stretch's minimum.
    std::array<float, 8> Bounds{0.0f, 255.0f};
    int Count = 2;
    for (int C = 0; C < 3; ++C)
      for (const float Edge : {-Offset[C], 255.0f - Offset[C]})
        if (Edge > 0.0f && Edge < 255.0f) {
          // Insertion keeps the few bounds sorted.
          int At = Count++;
          for (; At > 0 && Bounds[At - 1] > Edge; --At) Bounds[At] = Bounds[At - 1];
          Bounds[At] = Edge;
        }
    float BestError = SquaredError(Best = std::clamp(Best, 0.0f, 255.0f), Offset, Target);
    for (int I = 0; I + 1 < Count; ++I) {
      const float Lo = Bounds[I], Hi = Bounds[I + 1], Mid = 0.5f * (Lo + Hi);
      float Sum = 0.0f;
      int Active = 0;
      for (int C = 0; C < 3; ++C)
        if (Mid + Offset[C] >= 0.0f && Mid + Offset[C] <= 255.0f) {
          Sum += Target[C] - Offset[C];
          ++Active;
        }
      const float U = Active ? std::clamp(Sum / static_cast<float>(Active), Lo, Hi) : Mid;
      if (const float Error = SquaredError(U, Offset, Target); Error < BestError) {
        BestError = Error;
        Best = U;
      }
    }
  }
  // The code is an integer: of the two around the best grey, the nearer in error.
  const float Y = Best / KA + 16.0f;
  const float Lo = std::clamp(std::floor(Y), 16.0f, 235.0f), Hi = std::clamp(Lo + 1.0f, 16.0f, 235.0f);
  const float ErrorLo = SquaredError(KA * (Lo - 16.0f), Offset, Target);
  const float ErrorHi = SquaredError(KA * (Hi - 16.0f), Offset, Target);
  return static_cast<uint8_t>(ErrorHi < ErrorLo ? Hi : Lo);
}

std::unique_ptr<FBgraToYuvConverter> FBgraToYuvConverter::Create(int32 Width, int32 Height, int32 Threads) {
  if (Width <= 0 || Height <= 0) return nullptr;
  return std::unique_ptr<FBgraToYuvConverter>(new FBgraToYuvConverter(Width, Height, std::max(1, Threads)));
}

int32 FBgraToYuvConverter::DefaultThreads() {
  const int32 Hardware = static_cast<int32>(std::thread::hardware_concurrency());
  return std::clamp(Hardware / 2, 1, 8);
}

FBgraToYuvConverter::FBgraToYuvConverter(int32 InWidth, int32 InHeight, int32 InThreads)
    : Width(InWidth), Height(InHeight), Threads(InThreads) {}

void FBgraToYuvConverter::ConvertBlockRows(std::span<const FColor> Pixels, AVFrame& Out, int32 FirstBlockRow,
                                           int32 EndBlockRow) const {
  const int32 BlockColumns = (Width + 1) / 2;
  // Per pixel, from its block's chroma: the mean, least and greatest offset
  // of R', G' and B' (one array each, so that the luma loop vectorises).
  const std::size_t Columns = static_cast<std::size_t>(Width);
  std::vector<float> Mean(Columns + 1), Least(Columns + 1), Most(Columns + 1);
  std::vector<uint8_t> Clipped(Columns);
  for (int32 BlockRow = FirstBlockRow; BlockRow < EndBlockRow; ++BlockRow) {
    const int32 Rows[2] = {2 * BlockRow, std::min(2 * BlockRow + 1, Height - 1)};
    const FColor* const Source[2] = {&Pixels[std::size_t(Rows[0]) * Width], &Pixels[std::size_t(Rows[1]) * Width]};
    uint8_t* const CbRow = Out.data[1] + std::ptrdiff_t(BlockRow) * Out.linesize[1];
    uint8_t* const CrRow = Out.data[2] + std::ptrdiff_t(BlockRow) * Out.linesize[2];
    for (int32 Block = 0; Block < BlockColumns; ++Block) {
      // A block at an odd edge repeats its last column (the decoder crops it).
      const int32 X0 = 2 * Block, X1 = std::min(X0 + 1, Width - 1);
      const FColor &A = Source[0][X0], &B = Source[0][X1], &C = Source[1][X0], &D = Source[1][X1];
      const float R = static_cast<float>(A.R + B.R + C.R + D.R), G = static_cast<float>(A.G + B.G + C.G + D.G),
                  Bl = static_cast<float>(A.B + B.B + C.B + D.B);
      const float Cb = KCbR * R + KCbG * G + KCbB * Bl, Cr = KCrR * R + KCrG * G + KCrB * Bl;
      const uint8_t CbCode = ToCode(128.0f + 0.25f * Cb, 16.0f, 240.0f);
      const uint8_t CrCode = ToCode(128.0f + 0.25f * Cr, 16.0f, 240.0f);
      CbRow[Block] = CbCode;
      CrRow[Block] = CrCode;
      const float Db = static_cast<float>(CbCode) - 128.0f, Dr = static_cast<float>(CrCode) - 128.0f;
      const float OffsetR = KRCr * Dr, OffsetG = KGCb * Db + KGCr * Dr, OffsetB = KBCb * Db;
      const std::size_t At = std::size_t(X0);
      Mean[At] = Mean[At + 1] = (OffsetR + OffsetG + OffsetB) * (1.0f / 3.0f);
      Least[At] = Least[At + 1] = std::min({OffsetR, OffsetG, OffsetB});
      Most[At] = Most[At + 1] = std::max({OffsetR, OffsetG, OffsetB});
    }
    for (int Half = 0; Half < 2; ++Half) {
      const FColor* const Row = Source[Half];
      uint8_t* const Luma = Out.data[0] + std::ptrdiff_t(Rows[Half]) * Out.linesize[0];
      // Most pixels: no channel clips at the least-squares grey, where the
      // error is one quadratic and the nearest code is the best.
      for (std::size_t X = 0; X < Columns; ++X) {
        const float U = (static_cast<float>(Row[X].R) + static_cast<float>(Row[X].G) + static_cast<float>(Row[X].B)) *
                            (1.0f / 3.0f) -
                        Mean[X];
        Luma[X] = static_cast<uint8_t>(static_cast<int32>(std::clamp(U * (1.0f / KA) + 16.5f, 16.0f, 235.0f)));
        Clipped[X] = static_cast<uint8_t>((U + Least[X] < 0.0f) | (U + Most[X] > 255.0f));
      }
      for (std::size_t X = 0; X < Columns; ++X) {
        if (X % 8 == 0 && X + 8 <= Columns) {
          uint64_t Eight = 0;
          std::memcpy(&Eight, &Clipped[X], sizeof(Eight));
          if (Eight == 0) {
            X += 7;
            continue;
          }
        }
        if (Clipped[X]) Luma[X] = FitLuma(Row[X].R, Row[X].G, Row[X].B, CbRow[X / 2], CrRow[X / 2]);
      }
    }
  }
}

bool FBgraToYuvConverter::Convert(std::span<const FColor> Pixels, AVFrame& Out) const {
  if (Pixels.size() != static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height)) return false;
  if (Out.format != AV_PIX_FMT_YUV420P || Out.width != Width || Out.height != Height || !Out.data[0] || !Out.data[1] ||
      !Out.data[2])
    return false;
  const int32 BlockRows = (Height + 1) / 2;
  if (Threads == 1) {
    ConvertBlockRows(Pixels, Out, 0, BlockRows);
    return true;
  }
  // A few bands per thread keeps the threads even when some bands hold more edges.
  const std::size_t Band = std::max<std::size_t>(1, std::size_t(BlockRows) / (std::size_t(Threads) * 4));
  kelvo::tasks::ParallelForChunks(std::size_t(BlockRows), Band, [&](std::size_t Begin, std::size_t End) {
    ConvertBlockRows(Pixels, Out, static_cast<int32>(Begin), static_cast<int32>(End));
  });
  return true;
}
