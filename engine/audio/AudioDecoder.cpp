/*
 * Opens a file with FFmpeg, picks its best audio stream and turns every decoded frame into
 * interleaved floats. Packets go into the decoder one at a time and the frames they complete are
 * drained straight after, with a final flush for those held back. AppendFrame maps the decoder's
 * sample format to a typed Append, which converts through ToFloat. FFmpeg objects sit in
 * unique_ptrs, so each early return releases them.
 */
#include "engine/audio/AudioDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <cstring>
#include <memory>

namespace kelvo::audio {

namespace {

// The FFmpeg release functions take the address of a pointer and null it. Here that is the
// deleter's own parameter, which is enough, as unique_ptr drops its copy itself.
struct FFormatClose {
  void operator()(AVFormatContext* Context) const noexcept { avformat_close_input(&Context); }
};
struct FCodecFree {
  void operator()(AVCodecContext* Context) const noexcept { avcodec_free_context(&Context); }
};
struct FPacketFree {
  void operator()(AVPacket* Packet) const noexcept { av_packet_free(&Packet); }
};
struct FFrameFree {
  void operator()(AVFrame* Frame) const noexcept { av_frame_free(&Frame); }
};

int ChannelsOf(const AVCodecContext& Context) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 24, 100)
  // From this libavutil version on, the channel count lives in the channel layout; older versions
  // keep it in a plain field.
  return Context.ch_layout.nb_channels;
#else
  return Context.channels;
#endif
}

// Reads sample number Index, counted in samples and not bytes, and scales integers to -1..1.
// Copying with memcpy avoids any demand on alignment.
template <class T>
float ToFloat(const uint8* Data, std::size_t Index) {
  T Value;
  std::memcpy(&Value, Data + Index * sizeof(T), sizeof(T));
  if constexpr (std::is_same_v<T, uint8>) {
    // Unsigned 8-bit audio is silent at 128: 0 becomes -1, 128 becomes 0 and 255 about 0.992.
    return (float(Value) - 128.0f) / 128.0f;
  } else if constexpr (std::is_same_v<T, int16>) {
    return float(Value) / 32768.0f;
  } else if constexpr (std::is_same_v<T, int32>) {
    // Divided as a double, since a float cannot hold all 32 bits; rounding happens once, at the
    // end.
    return float(double(Value) / 2147483648.0);
  } else if constexpr (std::is_same_v<T, int64>) {
    return float(double(Value) / 9223372036854775808.0);
  } else {
    // Floating-point samples are not scaled or clamped, so a loud file can go beyond -1..1.
    return float(Value);
  }
}

// Planar frames keep one array per channel, packed ones a single interleaved array. In packed
// stereo, sample 3 of channel 1 is element 3 * 2 + 1 = 7.
template <class T>
void Append(const AVFrame& Frame, int Channels, bool bPlanar, std::vector<float>& Out) {
  const std::size_t Count = static_cast<std::size_t>(Frame.nb_samples);
  for (std::size_t S = 0; S < Count; ++S)
    for (int C = 0; C < Channels; ++C)
      Out.push_back(bPlanar ? ToFloat<T>(Frame.extended_data[C], S)
                            : ToFloat<T>(Frame.extended_data[0], S * std::size_t(Channels) + std::size_t(C)));
}

bool AppendFrame(const AVFrame& Frame, int Channels, std::vector<float>& Out) {
  const AVSampleFormat Format = static_cast<AVSampleFormat>(Frame.format);
  const bool bPlanar = av_sample_fmt_is_planar(Format) != 0;
  // Asking for the packed twin folds planar and packed variants into one case per sample type.
  // Formats not listed give false and append nothing.
  switch (av_get_packed_sample_fmt(Format)) {
    case AV_SAMPLE_FMT_U8:
      Append<uint8>(Frame, Channels, bPlanar, Out);
      return true;
    case AV_SAMPLE_FMT_S16:
      Append<int16>(Frame, Channels, bPlanar, Out);
      return true;
    case AV_SAMPLE_FMT_S32:
      Append<int32>(Frame, Channels, bPlanar, Out);
      return true;
    case AV_SAMPLE_FMT_S64:
      Append<int64>(Frame, Channels, bPlanar, Out);
      return true;
    case AV_SAMPLE_FMT_FLT:
      Append<float>(Frame, Channels, bPlanar, Out);
      return true;
    case AV_SAMPLE_FMT_DBL:
      Append<double>(Frame, Channels, bPlanar, Out);
      return true;
    default:
      return false;
  }
}

}  // namespace

TExpected<FDecodedAudio> DecodeAudioFile(const FString& Filename, std::size_t MaxSamples) {
  AVFormatContext* RawFormat = nullptr;
  if (avformat_open_input(&RawFormat, Filename.c_str(), nullptr, nullptr) < 0)
    return Unexpected(EErrorCode::Malformed, "not an audio file FFmpeg reads: " + Filename);
  // Wrapped only after success: on failure avformat_open_input has already freed the context.
  const std::unique_ptr<AVFormatContext, FFormatClose> Format(RawFormat);
  if (avformat_find_stream_info(Format.get(), nullptr) < 0)
    return Unexpected(EErrorCode::Malformed, "unreadable audio file: " + Filename);
  const int Stream = av_find_best_stream(Format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (Stream < 0) return Unexpected(EErrorCode::WrongKind, "no audio in " + Filename);
  const AVCodecParameters* Parameters = Format->streams[Stream]->codecpar;
  const AVCodec* Codec = avcodec_find_decoder(Parameters->codec_id);
  if (!Codec) return Unexpected(EErrorCode::WrongKind, "no decoder for the audio of " + Filename);
  const std::unique_ptr<AVCodecContext, FCodecFree> Decoder(avcodec_alloc_context3(Codec));
  if (!Decoder || avcodec_parameters_to_context(Decoder.get(), Parameters) < 0 ||
      avcodec_open2(Decoder.get(), Codec, nullptr) < 0)
    return Unexpected(EErrorCode::Malformed, "cannot decode the audio of " + Filename);
  const int Channels = ChannelsOf(*Decoder);
  if (Channels <= 0 || Channels > 64 || Decoder->sample_rate <= 0)
    return Unexpected(EErrorCode::Malformed, "audio without channels or rate in " + Filename);

  FDecodedAudio Audio;
  Audio.NumChannels = Channels;
  Audio.SampleRate = Decoder->sample_rate;
  const std::unique_ptr<AVPacket, FPacketFree> Packet(av_packet_alloc());
  const std::unique_ptr<AVFrame, FFrameFree> Frame(av_frame_alloc());
  if (!Packet || !Frame) return Unexpected(EErrorCode::OutOfMemory, "no memory to decode " + Filename);
  // Takes every frame the decoder has ready; false on a fault.
  const auto Drain = [&]() -> TExpected<void> {
    for (;;) {
      const int Got = avcodec_receive_frame(Decoder.get(), Frame.get());
      // Neither is a fault: the first means the decoder wants another packet, the second that it
      // is fully flushed.
      if (Got == AVERROR(EAGAIN) || Got == AVERROR_EOF) return {};
      if (Got < 0) return Unexpected(EErrorCode::Malformed, "damaged audio in " + Filename);
      // Checked before appending, so Samples never grows past the limit. With a limit of 10 and 8
      // held, a stereo frame of 2 samples would make 12 and is refused.
      if (Frame->nb_samples > 0 &&
          Audio.Samples.size() + std::size_t(Frame->nb_samples) * std::size_t(Channels) > MaxSamples)
        return Unexpected(EErrorCode::TooLarge, "the sound is too long: " + Filename);
      if (!AppendFrame(*Frame, Channels, Audio.Samples))
        return Unexpected(EErrorCode::WrongKind, "an audio sample format of its own in " + Filename);
      av_frame_unref(Frame.get());
    }
  };
  // Ends at any negative result, so a read error partway keeps what was decoded up to there.
  while (av_read_frame(Format.get(), Packet.get()) >= 0) {
    const bool bOurs = Packet->stream_index == Stream;
    const int Sent = bOurs ? avcodec_send_packet(Decoder.get(), Packet.get()) : 0;
    // The decoder holds its own reference to what it needs, and av_read_frame expects a released
    // packet next time round.
    av_packet_unref(Packet.get());
    // A damaged packet is skipped, as players do; the rest still decodes.
    if (Sent < 0 && Sent != AVERROR(EAGAIN)) continue;
    if (TExpected<void> Drained = Drain(); !Drained) return Unexpected(Drained.Error());
  }
  // A null packet starts the flush. Without it, frames the decoder still holds back would be lost
  // from the end of the sound.
  avcodec_send_packet(Decoder.get(), nullptr);
  if (TExpected<void> Drained = Drain(); !Drained) return Unexpected(Drained.Error());
  if (Audio.Samples.empty()) return Unexpected(EErrorCode::Malformed, "no audio decoded from " + Filename);
  return Audio;
}

}  // namespace kelvo::audio
