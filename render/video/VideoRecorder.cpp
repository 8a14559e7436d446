/*
 * Turns BGRA frames into a movie file through FFmpeg. Open picks container and codec from the file
 * name, builds the muxer, encoder, reusable frame and converter, and writes the header to a part
 * file. EncodeFrame then converts one frame, sends it to the codec and moves the finished packets
 * to the muxer. Close drains the codec, writes the trailer and renames the part file to the
 * requested name. The FFmpeg objects live in one FHandles, which exists while recording and is
 * dropped by Close or by a failed Open. A failing EncodeFrame only sets LastError and leaves the
 * recorder open.
 */
#include "render/video/VideoRecorder.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include "engine/core/Log.h"
#include "engine/core/OutputFile.h"
#include "engine/core/StopSignals.h"
#include "render/video/BgraToYuvConverter.h"

namespace {

FString ErrorText(int Code) {
  char Buffer[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(Code, Buffer, sizeof(Buffer));
  return Buffer;
}

// FFmpeg takes 8-bit names; anything beyond ASCII would be misread.
FString AsciiFileName(const FString& FileName) {
  // One '?' stands for a whole multi-byte character: "né.mp4", where é is two bytes, becomes
  // "n?.mp4". The result is never longer than the input, so the reserve is enough.
  FString Out;
  Out.reserve(FileName.size());
  for (std::size_t I = 0; I < FileName.size();) {
    const unsigned char C = static_cast<unsigned char>(FileName[I]);
    if (C < 0x80) {
      Out += static_cast<char>(C);
      ++I;
      continue;
    }
    Out += '?';
    // Skip the continuation bytes of one UTF-8 character.
    ++I;
    while (I < FileName.size() && (static_cast<unsigned char>(FileName[I]) & 0xC0) == 0x80) ++I;
  }
  return Out;
}

struct FFormatDeleter {
  void operator()(AVFormatContext* Context) const {
    if (!Context) return;
    // avformat_free_context does not close the output, so this has to come first. Formats with
    // AVFMT_NOFILE manage their own output, and pb is not ours to close there.
    if (Context->pb && !(Context->oformat->flags & AVFMT_NOFILE)) avio_closep(&Context->pb);
    avformat_free_context(Context);
  }
};
struct FCodecDeleter {
  // FFmpeg's free functions take the address of the pointer and null it; here that is only the
  // parameter's copy.
  void operator()(AVCodecContext* Context) const { avcodec_free_context(&Context); }
};
struct FFrameDeleter {
  void operator()(AVFrame* Frame) const { av_frame_free(&Frame); }
};
struct FPacketDeleter {
  void operator()(AVPacket* Packet) const { av_packet_free(&Packet); }
};

}  // namespace

// Members are destroyed in reverse order, so the codec context goes before the format context,
// which owns Stream.
struct FVideoRecorder::FHandles {
  std::unique_ptr<AVFormatContext, FFormatDeleter> FormatContext;
  std::unique_ptr<AVCodecContext, FCodecDeleter> CodecContext;
  std::unique_ptr<AVFrame, FFrameDeleter> Frame;
  std::unique_ptr<AVPacket, FPacketDeleter> Packet;
  std::unique_ptr<FBgraToYuvConverter> Scaler;
  AVStream* Stream = nullptr;  // owned by the format context
  FString FileName;
  // Where the frames go until Close gives the movie its name: a run stopped
  // half way leaves no movie that ends in the middle under that name.
  FString PartFileName;
  // Set once the part file is really open. It tells Fail that there is a file to delete and Close
  // that there is one to rename.
  bool bFileOpened = false;
};

// The special members are defined here because unique_ptr can destroy FHandles only where the type
// is complete.
FVideoRecorder::FVideoRecorder() = default;
FVideoRecorder::FVideoRecorder(FVideoRecorder&&) noexcept = default;
FVideoRecorder& FVideoRecorder::operator=(FVideoRecorder&& Other) noexcept {
  if (this != &Other) {
    // Finishes this recorder's own movie first; replacing the handles alone would free them
    // without a trailer or the rename.
    Close();
    Handles = std::move(Other.Handles);
    FrameCount = std::exchange(Other.FrameCount, 0);
    Width = std::exchange(Other.Width, 0);
    Height = std::exchange(Other.Height, 0);
    // The source is left closed, so its destructor's Close returns at once and does not touch the
    // handles it gave away.
    bIsOpen = std::exchange(Other.bIsOpen, false);
    LastError = std::move(Other.LastError);
  }
  return *this;
}

FVideoRecorder::~FVideoRecorder() { Close(); }

// Shared exit of Open's error paths: it logs, drops everything built so far and returns false, so
// callers can write "return Fail(...)".
bool FVideoRecorder::Fail(const FString& Message) {
  LastError = Message;
  KELVO_LOG(LogVideoRecorder, Error, "%s", Message.c_str());
  // A file that never got its header is no movie: leave nothing half-written.
  if (Handles && Handles->bFileOpened) {
    // Copied because the name dies with the handles, which must go first so that the file is
    // closed before it is removed.
    const FString PartFileName = Handles->PartFileName;
    Handles.reset();
    std::error_code Ignored;
    std::filesystem::remove(PartFileName, Ignored);
    kelvo::file::ForgetUnfinishedOutputFile(PartFileName);
  }
  Handles.reset();
  bIsOpen = false;
  return false;
}

bool FVideoRecorder::Open(const FString& InFileName, int32 InWidth, int32 InHeight, FFrameRate FrameRate,
                          int32 BitRateKbps) {
  if (bIsOpen) Close();
  // Cleared after Close, so that a failure to finish the previous movie does not remain as the
  // error of a good open.
  LastError.clear();
  // The encoders' statistics would flood the log of every render; errors come back as results.
  av_log_set_level(AV_LOG_ERROR);
  Handles = std::make_unique<FHandles>();
  FHandles& H = *Handles;
  const FString FileName = AsciiFileName(InFileName);
  H.FileName = FileName;

  const AVOutputFormat* OutputFormat = av_guess_format(nullptr, FileName.c_str(), nullptr);
  if (!OutputFormat) return Fail("Couldn't guess the output format from the filename: " + FileName);
  const AVCodecID CodecId = OutputFormat->video_codec;
  if (CodecId == AV_CODEC_ID_NONE)
    return Fail(kelvo::str::Printf("The %s format holds no video: %s", OutputFormat->name, FileName.c_str()));
  if (InWidth <= 0 || InHeight <= 0)
    return Fail(kelvo::str::Printf("Cannot record a movie of %d x %d pixels", InWidth, InHeight));
  // YUV 4:2:0 halves both axes for colour; the encoders refuse odd sizes.
  if (InWidth % 2 != 0 || InHeight % 2 != 0)
    return Fail(kelvo::str::Printf("A %s movie needs an even width and height; %d x %d is odd",
                                   avcodec_get_name(CodecId), InWidth, InHeight));
  // Checked before the rate is inverted into a time base below, where a numerator of zero would
  // become a denominator.
  if (!FrameRate.IsValid())
    return Fail(kelvo::str::Printf("Invalid movie frame rate %d/%d", FrameRate.Numerator, FrameRate.Denominator));

  AVFormatContext* RawFormat = nullptr;
  const int Allocated = avformat_alloc_output_context2(&RawFormat, OutputFormat, nullptr, FileName.c_str());
  // Owned before the result is checked, so every return below frees it; RawFormat stays as a plain
  // alias.
  H.FormatContext.reset(RawFormat);
  if (Allocated < 0) return Fail("Failed to allocate format context: " + ErrorText(Allocated));
  if (!RawFormat) return Fail("Failed to get format from filename: " + FileName);

  const AVCodec* Encoder = avcodec_find_encoder(CodecId);
  if (!Encoder) return Fail(kelvo::str::Printf("No %s encoder is installed", avcodec_get_name(CodecId)));
  H.Stream = avformat_new_stream(RawFormat, Encoder);
  if (!H.Stream) return Fail("Failed to add a video stream");
  H.CodecContext.reset(avcodec_alloc_context3(Encoder));
  if (!H.CodecContext) return Fail("Failed to allocate the codec context");
  AVCodecContext* Codec = H.CodecContext.get();

  AVCodecParameters* Parameters = H.Stream->codecpar;
  Parameters->codec_id = CodecId;
  Parameters->codec_type = AVMEDIA_TYPE_VIDEO;
  Parameters->width = InWidth;
  Parameters->height = InHeight;
  Parameters->format = AV_PIX_FMT_YUV420P;
  // Widened before the multiplication: 3,000,000 kbit/s is 3,000,000,000 bit/s, beyond a 32-bit
  // int.
  Parameters->bit_rate = static_cast<int64_t>(BitRateKbps) * 1000;
  // Must precede the settings below: it also copies the colour fields, and would overwrite them
  // with the stream's still unset ones.
  avcodec_parameters_to_context(Codec, Parameters);

  // Say how the frames were converted: untagged HD video is decoded as
  // BT.709 by many players, and its chroma assumed left-sited.
  Codec->colorspace = AVCOL_SPC_SMPTE170M;
  Codec->color_range = AVCOL_RANGE_MPEG;
  Codec->color_primaries = AVCOL_PRI_BT709;
  Codec->chroma_sample_location = AVCHROMA_LOC_CENTER;
  // One tick is one frame: at 30/1 the base is 1/30 s, so time stamp 45 means 1.5 s.
  Codec->time_base = AVRational{FrameRate.Denominator, FrameRate.Numerator};
  Codec->framerate = AVRational{FrameRate.Numerator, FrameRate.Denominator};
  Codec->max_b_frames = 3;
  Codec->keyint_min = 25;
  Codec->gop_size = 12;
  // These are the encoder's private options and the results are not checked: an encoder that lacks
  // one keeps its defaults.
  if (CodecId == AV_CODEC_ID_H264) {
    av_opt_set(Codec->priv_data, "preset", "medium", 0);
    av_opt_set(Codec->priv_data, "crf", "10", 0);
    av_opt_set(Codec->priv_data, "tune", "zerolatency", 0);
  } else if (CodecId == AV_CODEC_ID_HEVC) {
    av_opt_set(Codec->priv_data, "preset", "veryslow", 0);
  }
  // Such containers keep the codec headers once, in the file's header. The flag counts only if set
  // before the codec is opened.
  if (OutputFormat->flags & AVFMT_GLOBALHEADER) Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  if (const int Result = avcodec_open2(Codec, Encoder, nullptr); Result < 0)
    return Fail("Failed to open codec: " + ErrorText(Result));
  // Copies back what opening the codec settled, including the extradata that the container's
  // header needs.
  avcodec_parameters_from_context(Parameters, Codec);

  // A movie is a local file whatever its name looks like: a "tcp://" or
  // "pipe:" name must not send the frames anywhere else.
  RawFormat->protocol_whitelist = av_strdup("file");
  if (!RawFormat->protocol_whitelist) return Fail("Failed to allocate the protocol list");
  if (!(OutputFormat->flags & AVFMT_NOFILE)) {
    AVDictionary* Options = nullptr;
    av_dict_set(&Options, "protocol_whitelist", "file", 0);
    H.PartFileName = kelvo::file::BeginUnfinishedOutputFile(FileName);
    const int Result =
        avio_open2(&RawFormat->pb, ("file:" + H.PartFileName).c_str(), AVIO_FLAG_WRITE, nullptr, &Options);
    // avio_open2 leaves the options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&Options);
    if (Result < 0) {
      // Fail does this only once bFileOpened is set, so the registration is withdrawn here.
      kelvo::file::ForgetUnfinishedOutputFile(H.PartFileName);
      return Fail("Failed to open file: " + ErrorText(Result));
    }
    H.bFileOpened = true;
  }
  // Only a wish: avformat_write_header may replace the stream's base, which is why packets are
  // rescaled later.
  H.Stream->time_base = Codec->time_base;
  H.Stream->avg_frame_rate = Codec->framerate;
  if (const int Result = avformat_write_header(RawFormat, nullptr); Result < 0)
    return Fail("Failed to write header: " + ErrorText(Result));

  H.Frame.reset(av_frame_alloc());
  H.Packet.reset(av_packet_alloc());
  if (!H.Frame || !H.Packet) return Fail("Could not allocate the video frame");
  // av_frame_get_buffer sizes the planes from these three fields, so they come first.
  H.Frame->format = Codec->pix_fmt;
  H.Frame->width = Codec->width;
  H.Frame->height = Codec->height;
  if (const int Result = av_frame_get_buffer(H.Frame.get(), 32); Result < 0)
    return Fail("Could not allocate the video frame data: " + ErrorText(Result));
  H.Scaler = FBgraToYuvConverter::Create(InWidth, InHeight, FBgraToYuvConverter::DefaultThreads());
  if (!H.Scaler) return Fail("Could not create the BGRA to YUV converter");

  Width = InWidth;
  Height = InHeight;
  FrameCount = 0;
  // Set last: until every step has succeeded, EncodeFrame and Close refuse to work.
  bIsOpen = true;
  return true;
}

bool FVideoRecorder::WritePendingPackets() {
  FHandles& H = *Handles;
  while (true) {
    const int Received = avcodec_receive_packet(H.CodecContext.get(), H.Packet.get());
    // Both are normal ends: EAGAIN means the codec wants more frames, EOF that it is empty after
    // Close's flush.
    if (Received == AVERROR(EAGAIN) || Received == AVERROR_EOF) return true;
    if (Received < 0) {
      LastError = "Failed to encode a frame: " + ErrorText(Received);
      return false;
    }
    // Time stamps are counted in frames; the muxer may have chosen a finer base.
    av_packet_rescale_ts(H.Packet.get(), H.CodecContext->time_base, H.Stream->time_base);
    H.Packet->stream_index = H.Stream->index;
    const int Written = av_interleaved_write_frame(H.FormatContext.get(), H.Packet.get());
    // The packet object is reused, so it is blanked before the next receive, also when the write
    // failed.
    av_packet_unref(H.Packet.get());
    if (Written < 0) {
      LastError = "Failed to write a frame: " + ErrorText(Written);
      return false;
    }
  }
}

bool FVideoRecorder::EncodeFrame(std::span<const FColor> Pixels) {
  if (!bIsOpen) return false;
  // Multiplied as size_t, since a large width times height can exceed 32 bits.
  if (Pixels.size() != static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height)) {
    LastError =
        kelvo::str::Printf("A frame of %zu pixels does not fit the movie's %d x %d", Pixels.size(), Width, Height);
    return false;
  }
  FHandles& H = *Handles;
  // The encoder may still hold a reference to the previous frame's planes; this gives the frame
  // fresh buffers then, so that converting does not alter a picture still being encoded.
  if (const int Result = av_frame_make_writable(H.Frame.get()); Result < 0) {
    LastError = "Could not make the frame writable: " + ErrorText(Result);
    return false;
  }
  if (!H.Scaler->Convert(Pixels, *H.Frame)) {
    LastError = "Could not convert a frame to YUV";
    return false;
  }
  // Frames refused above take no number, so they leave no gap in the time stamps. The first frame
  // gets 0.
  H.Frame->pts = FrameCount++;
  if (const int Result = avcodec_send_frame(H.CodecContext.get(), H.Frame.get()); Result < 0) {
    LastError = "The codec refused a frame: " + ErrorText(Result);
    return false;
  }
  // Drained after each frame, because a codec with unread output can refuse the next one.
  return WritePendingPackets();
}

bool FVideoRecorder::Close() {
  if (!bIsOpen) return false;
  bIsOpen = false;
  FHandles& H = *Handles;
  // A null frame starts the flush: the codec then hands out the packets it was holding back, which
  // must be written before the trailer.
  avcodec_send_frame(H.CodecContext.get(), nullptr);
  WritePendingPackets();
  const int Trailer = av_write_trailer(H.FormatContext.get());
  // Copied out because the names are needed after the handles, and with them the open file, are
  // gone.
  const FString FileName = H.FileName;
  const FString PartFileName = H.PartFileName;
  const bool bFile = H.bFileOpened;
  // The deleters close the file and free every context.
  Handles.reset();
  if (!bFile) return true;
  std::error_code Error;
  // Asked to stop while recording: the movie is cut short, and the file of
  // that name (a previous render, or none) stays as it was.
  if (Trailer < 0 || kelvo::signals::StopSignal() != 0) {
    std::filesystem::remove(PartFileName, Error);
    kelvo::file::ForgetUnfinishedOutputFile(PartFileName);
    LastError = Trailer < 0 ? "Failed to finish the movie: " + ErrorText(Trailer) : FString("The movie was stopped");
    return false;
  }
  // Replaces an earlier file of that name in one step, so a complete movie is found there, old or
  // new.
  std::filesystem::rename(PartFileName, FileName, Error);
  kelvo::file::ForgetUnfinishedOutputFile(PartFileName);
  if (Error) {
    std::filesystem::remove(PartFileName, Error);
    LastError = "Failed to put the movie in place: " + FileName;
    return false;
  }
  return true;
}
