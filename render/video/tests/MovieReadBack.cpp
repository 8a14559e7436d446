/*
 * Opens a movie through FFmpeg to tell what is in it, each call on its own and with no state kept
 * between calls. ReadMovie takes the facts from the container and its packets and decodes no
 * picture itself, while ReadFirstFrame feeds packets to a decoder until one picture comes out and
 * converts that to RGB. Both go in the same order: open, probe the streams, pick the best video
 * stream, then read packets. A failure up to that point gives nullopt, and the unique_ptr deleters
 * free the FFmpeg objects on each way out.
 */
#include "render/video/tests/MovieReadBack.h"

#include <algorithm>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace kelvo::test {

std::optional<FMovieFacts> ReadMovie(const FString& FileName) {
  AVFormatContext* Raw = nullptr;
  // A failed open leaves Raw null with nothing to free, so returning before Context takes
  // ownership leaks nothing.
  if (avformat_open_input(&Raw, FileName.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  const auto CloseInput = [](AVFormatContext* Context) { avformat_close_input(&Context); };
  // Context owns the input from here on; Raw stays a plain alias for the calls below. The deleter
  // gets the pointer by value, so closing nulls only the lambda's own copy.
  std::unique_ptr<AVFormatContext, decltype(CloseInput)> Context(Raw, CloseInput);
  if (avformat_find_stream_info(Raw, nullptr) < 0) return std::nullopt;
  const int Index = av_find_best_stream(Raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (Index < 0) return std::nullopt;
  const AVStream* Stream = Raw->streams[Index];

  FMovieFacts Facts;
  Facts.FormatName = Raw->iformat->name;
  Facts.CodecName = avcodec_get_name(Stream->codecpar->codec_id);
  Facts.Width = Stream->codecpar->width;
  Facts.Height = Stream->codecpar->height;
  Facts.FrameRateNum = Stream->avg_frame_rate.num;
  Facts.FrameRateDen = Stream->avg_frame_rate.den;
  Facts.TimeBaseNum = Stream->time_base.num;
  Facts.TimeBaseDen = Stream->time_base.den;
  Facts.PixelFormat = Stream->codecpar->format;
  Facts.ColorSpace = Stream->codecpar->color_space;
  Facts.ColorRange = Stream->codecpar->color_range;
  Facts.ChromaLocation = Stream->codecpar->chroma_location;

  const auto FreePacket = [](AVPacket* Packet) { av_packet_free(&Packet); };
  std::unique_ptr<AVPacket, decltype(FreePacket)> Packet(av_packet_alloc(), FreePacket);
  while (av_read_frame(Raw, Packet.get()) >= 0) {
    if (Packet->stream_index == Index) {
      // Counts packets, not decoded pictures: a packet whose data is damaged still counts.
      ++Facts.FrameCount;
      // AVI keeps decoding stamps only.
      const int64_t Stamp = Packet->pts != AV_NOPTS_VALUE ? Packet->pts : Packet->dts;
      // A packet with neither stamp is counted but adds nothing here, so Pts can be shorter than
      // FrameCount.
      if (Stamp != AV_NOPTS_VALUE) Facts.Pts.push_back(Stamp);
    }
    // The one packet is reused, so its data is released on each turn, for packets of other streams
    // as well.
    av_packet_unref(Packet.get());
  }
  // Packets arrive in decoding order, which differs from display order once the encoder reorders
  // frames. Sorting makes front() and back() the first and last moments shown, as the duration
  // below needs. With 15 frames at 30 fps the stamps span 14/30 s, and one more frame time gives
  // 0.5 s.
  std::sort(Facts.Pts.begin(), Facts.Pts.end());
  // Demuxers estimate durations differently; the stamps say how the movie plays.
  if (!Facts.Pts.empty() && Facts.FrameRateNum > 0)
    Facts.DurationSeconds = (Facts.Pts.back() - Facts.Pts.front()) * av_q2d(Stream->time_base) +
                            static_cast<double>(Facts.FrameRateDen) / Facts.FrameRateNum;
  return Facts;
}

std::optional<FMovieFrame> ReadFirstFrame(const FString& FileName) {
  AVFormatContext* Raw = nullptr;
  if (avformat_open_input(&Raw, FileName.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  const auto CloseInput = [](AVFormatContext* Context) { avformat_close_input(&Context); };
  std::unique_ptr<AVFormatContext, decltype(CloseInput)> Context(Raw, CloseInput);
  if (avformat_find_stream_info(Raw, nullptr) < 0) return std::nullopt;
  const AVCodec* Codec = nullptr;
  const int Index = av_find_best_stream(Raw, AVMEDIA_TYPE_VIDEO, -1, -1, &Codec, 0);
  if (Index < 0 || !Codec) return std::nullopt;
  const auto FreeCodec = [](AVCodecContext* C) { avcodec_free_context(&C); };
  std::unique_ptr<AVCodecContext, decltype(FreeCodec)> Decoder(avcodec_alloc_context3(Codec), FreeCodec);
  // The stream's parameters must be in the context before it is opened, since they carry the setup
  // data some codecs need to decode anything.
  if (!Decoder || avcodec_parameters_to_context(Decoder.get(), Raw->streams[Index]->codecpar) < 0 ||
      avcodec_open2(Decoder.get(), Codec, nullptr) < 0)
    return std::nullopt;
  const auto FreePacket = [](AVPacket* Packet) { av_packet_free(&Packet); };
  std::unique_ptr<AVPacket, decltype(FreePacket)> Packet(av_packet_alloc(), FreePacket);
  const auto FreeFrame = [](AVFrame* F) { av_frame_free(&F); };
  std::unique_ptr<AVFrame, decltype(FreeFrame)> Frame(av_frame_alloc(), FreeFrame);
  bool bGot = false;
  // A decoder that still wants more input returns an error code here; bGot then stays false and
  // the loop feeds it the next packet.
  const auto Receive = [&] { bGot = avcodec_receive_frame(Decoder.get(), Frame.get()) == 0; };
  while (!bGot && av_read_frame(Raw, Packet.get()) >= 0) {
    if (Packet->stream_index == Index && avcodec_send_packet(Decoder.get(), Packet.get()) >= 0) Receive();
    av_packet_unref(Packet.get());
  }
  // A null packet tells the decoder that the input has ended. Without it a very short movie could
  // end with its only picture still held inside.
  if (!bGot && avcodec_send_packet(Decoder.get(), nullptr) >= 0) Receive();  // the decoder's delayed frames
  if (!bGot) return std::nullopt;
  FMovieFrame Out;
  Out.Width = Frame->width;
  Out.Height = Frame->height;
  // Widened before multiplying, so a large picture does not overflow int. A 64 x 48 frame takes
  // 9216 bytes.
  Out.Rgb.resize(static_cast<size_t>(Out.Width) * Out.Height * 3);
  // Source and target sizes are equal, so this only changes the pixel format and SWS_POINT has no
  // scaling to do.
  SwsContext* Scale = sws_getContext(Out.Width, Out.Height, static_cast<AVPixelFormat>(Frame->format), Out.Width,
                                     Out.Height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
  if (!Scale) return std::nullopt;
  uint8_t* Planes[1] = {Out.Rgb.data()};
  // The output rows are packed without padding, whereas the decoder's rows may be padded; that is
  // why sws_scale gets both sets of strides.
  const int Strides[1] = {Out.Width * 3};
  sws_scale(Scale, Frame->data, Frame->linesize, 0, Out.Height, Planes, Strides);
  sws_freeContext(Scale);
  return Out;
}

}  // namespace kelvo::test
