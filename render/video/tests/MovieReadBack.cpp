/*
 * Opens a movie, takes its best video stream, copies the stream's header facts and then reads the
 * file to its end to count packets and collect their stamps. Nothing is decoded here, so a frame
 * means one packet of that stream.
 */
#include "render/video/tests/MovieReadBack.h"

#include <algorithm>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace kelvo::test {

std::optional<FMovieFacts> ReadMovie(const FString& FileName) {
  AVFormatContext* Raw = nullptr;
  if (avformat_open_input(&Raw, FileName.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  // avformat_close_input wants the pointer's address, so the deleter passes that of its own copy.
  // Early returns below then close the file too.
  const auto CloseInput = [](AVFormatContext* Context) { avformat_close_input(&Context); };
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

  const auto FreePacket = [](AVPacket* Packet) { av_packet_free(&Packet); };
  std::unique_ptr<AVPacket, decltype(FreePacket)> Packet(av_packet_alloc(), FreePacket);
  while (av_read_frame(Raw, Packet.get()) >= 0) {
    if (Packet->stream_index == Index) {
      ++Facts.FrameCount;
      // AVI keeps decoding stamps only.
      const int64_t Stamp = Packet->pts != AV_NOPTS_VALUE ? Packet->pts : Packet->dts;
      if (Stamp != AV_NOPTS_VALUE) Facts.Pts.push_back(Stamp);
    }
    // Each read hands over a new reference, which is dropped before the packet is reused.
    av_packet_unref(Packet.get());
  }
  // Packets come in decoding order, which B-frames make differ from display order. 15 frames at 30
  // per second span 14 periods; one more for the last frame gives 0.5 s.
  std::sort(Facts.Pts.begin(), Facts.Pts.end());
  // Demuxers estimate durations differently; the stamps say how the movie plays.
  if (!Facts.Pts.empty() && Facts.FrameRateNum > 0)
    Facts.DurationSeconds = (Facts.Pts.back() - Facts.Pts.front()) * av_q2d(Stream->time_base) +
                            static_cast<double>(Facts.FrameRateDen) / Facts.FrameRateNum;
  return Facts;
}

}  // namespace kelvo::test
