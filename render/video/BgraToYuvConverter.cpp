#include "render/video/BgraToYuvConverter.h"

#include <algorithm>
#include <thread>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

struct FFrameDeleter {
  void operator()(AVFrame* Frame) const { av_frame_free(&Frame); }
};

// The pixels stay the caller's: the buffer only lends them to swscale.
void KeepPixels(void*, uint8_t*) {}

}  // namespace

std::unique_ptr<FBgraToYuvConverter> FBgraToYuvConverter::Create(int32 Width, int32 Height, int32 Threads) {
  if (Width <= 0 || Height <= 0) return nullptr;
  SwsContext* Context = sws_alloc_context();
  if (!Context) return nullptr;
  const bool bSet = av_opt_set_int(Context, "srcw", Width, 0) >= 0 && av_opt_set_int(Context, "srch", Height, 0) >= 0 &&
                    av_opt_set_int(Context, "src_format", AV_PIX_FMT_BGRA, 0) >= 0 &&
                    av_opt_set_int(Context, "dstw", Width, 0) >= 0 && av_opt_set_int(Context, "dsth", Height, 0) >= 0 &&
                    av_opt_set_int(Context, "dst_format", AV_PIX_FMT_YUV420P, 0) >= 0 &&
                    av_opt_set_int(Context, "sws_flags", SWS_BICUBIC, 0) >= 0 &&
                    av_opt_set_int(Context, "threads", std::max(1, Threads), 0) >= 0;
  if (!bSet || sws_init_context(Context, nullptr, nullptr) < 0) {
    sws_freeContext(Context);
    return nullptr;
  }
  return std::unique_ptr<FBgraToYuvConverter>(new FBgraToYuvConverter(Context, Width, Height));
}

int32 FBgraToYuvConverter::DefaultThreads() {
  const int32 Hardware = static_cast<int32>(std::thread::hardware_concurrency());
  return std::clamp(Hardware / 2, 1, 8);
}

FBgraToYuvConverter::FBgraToYuvConverter(SwsContext* InContext, int32 InWidth, int32 InHeight)
    : Context(InContext), Width(InWidth), Height(InHeight) {}

FBgraToYuvConverter::~FBgraToYuvConverter() { sws_freeContext(Context); }

bool FBgraToYuvConverter::Convert(std::span<const FColor> Pixels, AVFrame& Out) {
  if (Pixels.size() != static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height)) return false;
  // The frame API is the one swscale slices over its threads; it wants a
  // reference-counted source, which here borrows the pixels without a copy.
  std::unique_ptr<AVFrame, FFrameDeleter> Source(av_frame_alloc());
  if (!Source) return false;
  const std::size_t Bytes = Pixels.size() * sizeof(FColor);
  Source->buf[0] = av_buffer_create(reinterpret_cast<uint8_t*>(const_cast<FColor*>(Pixels.data())), Bytes, KeepPixels,
                                    nullptr, AV_BUFFER_FLAG_READONLY);
  if (!Source->buf[0]) return false;
  Source->data[0] = Source->buf[0]->data;
  Source->linesize[0] = Width * 4;
  Source->width = Width;
  Source->height = Height;
  Source->format = AV_PIX_FMT_BGRA;
  return sws_scale_frame(Context, &Out, Source.get()) >= 0;
}
