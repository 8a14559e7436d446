// The BGRA to YUV 4:2:0 conversion: flat colours as the standard matrix has
// them, sharp colour edges that survive the decoder's shared chroma, and the
// same planes on any number of threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "engine/core/tests/TempDir.h"
#include "render/video/BgraToYuvConverter.h"
#include "render/video/VideoRecorder.h"
#include "render/video/tests/MovieReadBack.h"

namespace {

struct FFrameDeleter {
  void operator()(AVFrame* Frame) const { av_frame_free(&Frame); }
};
using FFramePtr = std::unique_ptr<AVFrame, FFrameDeleter>;

FFramePtr MakeYuvFrame(int Width, int Height) {
  FFramePtr Frame(av_frame_alloc());
  Frame->format = AV_PIX_FMT_YUV420P;
  Frame->width = Width;
  Frame->height = Height;
  EXPECT_GE(av_frame_get_buffer(Frame.get(), 32), 0);
  return Frame;
}

std::vector<uint8_t> Planes(const AVFrame& Frame) {
  std::vector<uint8_t> Out;
  for (int Plane = 0; Plane < 3; ++Plane) {
    const int W = Plane ? (Frame.width + 1) / 2 : Frame.width, H = Plane ? (Frame.height + 1) / 2 : Frame.height;
    for (int Y = 0; Y < H; ++Y) {
      const uint8_t* Row = Frame.data[Plane] + std::ptrdiff_t(Y) * Frame.linesize[Plane];
      Out.insert(Out.end(), Row, Row + W);
    }
  }
  return Out;
}

// What a decoder shows: each block's chroma on its four pixels, BT.601 limited range.
std::vector<FColor> Decode(const AVFrame& Frame) {
  std::vector<FColor> Out(std::size_t(Frame.width) * Frame.height);
  const auto Byte = [](double V) { return static_cast<uint8>(std::lround(std::clamp(V, 0.0, 255.0))); };
  for (int Y = 0; Y < Frame.height; ++Y)
    for (int X = 0; X < Frame.width; ++X) {
      const double L = 1.164383 * (Frame.data[0][std::ptrdiff_t(Y) * Frame.linesize[0] + X] - 16);
      const double Cb = Frame.data[1][std::ptrdiff_t(Y / 2) * Frame.linesize[1] + X / 2] - 128.0;
      const double Cr = Frame.data[2][std::ptrdiff_t(Y / 2) * Frame.linesize[2] + X / 2] - 128.0;
      Out[std::size_t(Y) * Frame.width + X] =
          FColor(Byte(L + 1.596027 * Cr), Byte(L - 0.391762 * Cb - 0.812968 * Cr), Byte(L + 2.017232 * Cb));
    }
  return Out;
}

int WorstChannelError(const FColor& A, const FColor& B) {
  return std::max({std::abs(A.R - B.R), std::abs(A.G - B.G), std::abs(A.B - B.B)});
}

// The rim of a blue glaze below a light wall (colours from the demo movie),
// the edge between a block's two rows, as a rendered rim falls.
std::vector<FColor> RimFrame(int Width, int Height) {
  const FColor Wall(225, 225, 221), Glaze(121, 146, 255);
  std::vector<FColor> Pixels(std::size_t(Width) * Height);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) Pixels[std::size_t(Y) * Width + X] = Y < Height / 2 + 1 ? Wall : Glaze;
  return Pixels;
}

TEST(BgraToYuvConverter, FlatColoursConvertAsTheStandardMatrixHasThem) {
  const int Width = 16, Height = 8;
  const FColor Colours[] = {FColor(0, 0, 0),      FColor(255, 255, 255), FColor(128, 128, 128), FColor(255, 0, 0),
                            FColor(0, 255, 0),    FColor(0, 0, 255),     FColor(121, 146, 255), FColor(225, 225, 221),
                            FColor(200, 120, 40), FColor(12, 40, 90)};
  SwsContext* Reference = sws_getContext(Width, Height, AV_PIX_FMT_BGRA, Width, Height, AV_PIX_FMT_YUV420P,
                                         SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  ASSERT_NE(Reference, nullptr);
  const auto Converter = FBgraToYuvConverter::Create(Width, Height, 1);
  ASSERT_NE(Converter, nullptr);
  for (const FColor& Colour : Colours) {
    SCOPED_TRACE(::testing::Message() << int(Colour.R) << "," << int(Colour.G) << "," << int(Colour.B));
    const std::vector<FColor> Pixels(std::size_t(Width) * Height, Colour);
    FFramePtr Got = MakeYuvFrame(Width, Height), Expected = MakeYuvFrame(Width, Height);
    ASSERT_TRUE(Converter->Convert(Pixels, *Got));
    const uint8_t* Source[1] = {reinterpret_cast<const uint8_t*>(Pixels.data())};
    const int Stride[1] = {Width * 4};
    sws_scale(Reference, Source, Stride, 0, Height, Expected->data, Expected->linesize);
    const std::vector<uint8_t> A = Planes(*Got), B = Planes(*Expected);
    for (std::size_t I = 0; I < A.size(); ++I) ASSERT_LE(std::abs(int(A[I]) - int(B[I])), 1) << "byte " << I;
    for (const FColor& Shown : Decode(*Got)) ASSERT_LE(WorstChannelError(Shown, Colour), 2);
  }
  sws_freeContext(Reference);
}

TEST(BgraToYuvConverter, ASaturatedEdgeComesBackCloserToItsColours) {
  const int Width = 64, Height = 32;
  const std::vector<FColor> Pixels = RimFrame(Width, Height);
  const auto Converter = FBgraToYuvConverter::Create(Width, Height, 1);
  FFramePtr Got = MakeYuvFrame(Width, Height);
  ASSERT_TRUE(Converter->Convert(Pixels, *Got));
  const std::vector<FColor> Shown = Decode(*Got);
  int Worst = 0;
  for (std::size_t I = 0; I < Pixels.size(); ++I) Worst = std::max(Worst, WorstChannelError(Shown[I], Pixels[I]));
  // The glaze's pixels share their block's colour with the wall's: no luma
  // brings their blue back whole, the fitted one halves what is lost in red,
  // green and blue together (42 levels off at worst instead of 54).
  EXPECT_LE(Worst, 43) << "luma fitted to the block's chroma";

  // The fixture shows the fault: swscale's own luma leaves dots far off.
  SwsContext* Plain = sws_getContext(Width, Height, AV_PIX_FMT_BGRA, Width, Height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                     nullptr, nullptr, nullptr);
  ASSERT_NE(Plain, nullptr);
  FFramePtr Standard = MakeYuvFrame(Width, Height);
  const uint8_t* Source[1] = {reinterpret_cast<const uint8_t*>(Pixels.data())};
  const int Stride[1] = {Width * 4};
  sws_scale(Plain, Source, Stride, 0, Height, Standard->data, Standard->linesize);
  sws_freeContext(Plain);
  const std::vector<FColor> PlainShown = Decode(*Standard);
  int PlainWorst = 0;
  for (std::size_t I = 0; I < Pixels.size(); ++I)
    PlainWorst = std::max(PlainWorst, WorstChannelError(PlainShown[I], Pixels[I]));
  EXPECT_GE(PlainWorst, 50);
}

TEST(BgraToYuvConverter, AnEncodedRimReadsBackAsConverted) {
  const int Width = 64, Height = 32;
  const std::vector<FColor> Pixels = RimFrame(Width, Height);
  FTempDir Dir;
  const FString File = Dir / "rim.mp4";
  FVideoRecorder Recorder;
  ASSERT_TRUE(Recorder.Open(File, Width, Height, FFrameRate(30, 1), 2000)) << Recorder.GetLastError();
  ASSERT_TRUE(Recorder.EncodeFrame(Pixels));
  ASSERT_TRUE(Recorder.Close());
  // Players read the pixels as they were converted, not by their own guess
  // (BT.709 for HD, left-sited chroma).
  const auto Movie = kelvo::test::ReadMovie(File);
  ASSERT_TRUE(Movie);
  EXPECT_EQ(Movie->PixelFormat, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(Movie->ColorSpace, AVCOL_SPC_SMPTE170M);
  EXPECT_EQ(Movie->ColorRange, AVCOL_RANGE_MPEG);
  EXPECT_EQ(Movie->ChromaLocation, AVCHROMA_LOC_CENTER);
  const auto Frame = kelvo::test::ReadFirstFrame(File);
  ASSERT_TRUE(Frame);
  ASSERT_EQ(Frame->Rgb.size(), Pixels.size() * 3);
  int Worst = 0;
  for (std::size_t I = 0; I < Pixels.size(); ++I)
    Worst = std::max(
        Worst, WorstChannelError(FColor(Frame->Rgb[3 * I], Frame->Rgb[3 * I + 1], Frame->Rgb[3 * I + 2]), Pixels[I]));
  EXPECT_LE(Worst, 45) << "the codec adds little to the conversion's 42";
}

TEST(BgraToYuvConverter, AnyNumberOfThreadsGivesTheSamePlanes) {
  for (const auto& [Width, Height] : {std::pair{642, 362}, std::pair{641, 361}}) {
    SCOPED_TRACE(::testing::Message() << Width << "x" << Height);
    std::vector<FColor> Pixels(std::size_t(Width) * Height);
    for (std::size_t I = 0; I < Pixels.size(); ++I) {
      const uint32 V = uint32(I * 2654435761u);
      Pixels[I] = FColor(uint8(V >> 24), uint8(V >> 16), uint8((I % Width) * 255 / Width), 255);
    }
    std::vector<uint8_t> OneThread;
    for (const int Threads : {1, 3, 8}) {
      SCOPED_TRACE(Threads);
      const std::unique_ptr<FBgraToYuvConverter> Converter = FBgraToYuvConverter::Create(Width, Height, Threads);
      ASSERT_NE(Converter, nullptr);
      FFramePtr Got = MakeYuvFrame(Width, Height);
      // Twice: the converter is reused frame after frame.
      for (int Round = 0; Round < 2; ++Round) {
        ASSERT_TRUE(Converter->Convert(Pixels, *Got));
        if (OneThread.empty()) OneThread = Planes(*Got);
        EXPECT_TRUE(Planes(*Got) == OneThread);
      }
      EXPECT_FALSE(Converter->Convert(std::span<const FColor>(Pixels).first(Pixels.size() - 1), *Got))
          << "a frame of another size is refused";
      FFramePtr Smaller = MakeYuvFrame(Width - 2, Height);
      EXPECT_FALSE(Converter->Convert(Pixels, *Smaller)) << "so is an output of another size";
    }
  }
  EXPECT_EQ(FBgraToYuvConverter::Create(0, 10, 2), nullptr);
}

TEST(BgraToYuvConverter, LumaFitsTheClippedColourItWillBeShownWith) {
  // Chroma codes of pure blue: the blue channel already clips at the top, so
  // the fit must not push the luma up for it; red and green decide.
  struct FCase {
    float R, G, B;
    uint8_t Cb, Cr;
    int Lo, Hi;  // the acceptable luma codes
  };
  const FCase Cases[] = {
      {0, 0, 255, 240, 110, 40, 42},        // pure blue with its own chroma: the standard 41
      {255, 255, 255, 128, 128, 235, 235},  // white
      {0, 0, 0, 128, 128, 16, 16},          // black
      {255, 255, 255, 240, 110, 200, 235},  // white beside blue: as bright as red and green allow
      {0, 0, 0, 16, 240, 16, 16},           // black beside red stays black
  };
  for (const FCase& C : Cases) {
    const int Y = FBgraToYuvConverter::FitLuma(C.R, C.G, C.B, C.Cb, C.Cr);
    EXPECT_GE(Y, C.Lo) << C.R << "," << C.G << "," << C.B;
    EXPECT_LE(Y, C.Hi) << C.R << "," << C.G << "," << C.B;
  }
}

}  // namespace
