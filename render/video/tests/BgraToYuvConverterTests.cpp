// The threaded BGRA to YUV conversion against swscale's one-thread path, on a
// frame whose size does not divide into the slices evenly.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "render/video/BgraToYuvConverter.h"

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

TEST(BgraToYuvConverter, SlicedOnThreadsGivesTheOneThreadConversionExactly) {
  const int Width = 642, Height = 362;
  std::vector<FColor> Pixels(std::size_t(Width) * Height);
  for (std::size_t I = 0; I < Pixels.size(); ++I) {
    const uint32 V = uint32(I * 2654435761u);
    Pixels[I] = FColor(uint8(V >> 24), uint8(V >> 16), uint8((I % Width) * 255 / Width), 255);
  }
  // What swscale's classic single-call conversion gives.
  SwsContext* Plain = sws_getContext(Width, Height, AV_PIX_FMT_BGRA, Width, Height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                     nullptr, nullptr, nullptr);
  ASSERT_NE(Plain, nullptr);
  FFramePtr Expected = MakeYuvFrame(Width, Height);
  const uint8_t* Source[1] = {reinterpret_cast<const uint8_t*>(Pixels.data())};
  const int Stride[1] = {Width * 4};
  sws_scale(Plain, Source, Stride, 0, Height, Expected->data, Expected->linesize);
  sws_freeContext(Plain);

  for (const int Threads : {1, 3, 8}) {
    SCOPED_TRACE(Threads);
    const std::unique_ptr<FBgraToYuvConverter> Converter = FBgraToYuvConverter::Create(Width, Height, Threads);
    ASSERT_NE(Converter, nullptr);
    FFramePtr Got = MakeYuvFrame(Width, Height);
    // Twice: the converter is reused frame after frame.
    for (int Round = 0; Round < 2; ++Round) {
      ASSERT_TRUE(Converter->Convert(Pixels, *Got));
      EXPECT_TRUE(Planes(*Got) == Planes(*Expected));
    }
    EXPECT_FALSE(Converter->Convert(std::span<const FColor>(Pixels).first(Pixels.size() - 1), *Got))
        << "a frame of another size is refused";
  }
  EXPECT_EQ(FBgraToYuvConverter::Create(0, 10, 2), nullptr);
}

}  // namespace
