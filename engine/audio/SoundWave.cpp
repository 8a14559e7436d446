/*
 * Loads a sound asset by resolving its source file, decoding it whole and keeping the samples in
 * memory, from which the duration is computed.
 */
#include "engine/audio/SoundWave.h"

#include "engine/audio/AudioDecoder.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

KELVO_IMPLEMENT_CLASS(USoundBase, "SoundBase", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(USoundWave, "SoundWave", "/Script/Engine")

bool USoundWave::LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) {
  FString Source;
  if (!Json.TryGetStringField("Source", Source) || Source.empty()) return false;
  const FString File = Context.ResolveRelativeFile(Source);
  if (File.empty() || !FPaths::FileExists(File)) {
    KELVO_LOG(LogAudio, Warning, "Sound %s: no source file \"%s\"", Context.Filename.c_str(), Source.c_str());
    return false;
  }
  kelvo::TExpected<kelvo::audio::FDecodedAudio> Decoded = kelvo::audio::DecodeAudioFile(File, MaxSamples);
  if (!Decoded) {
    KELVO_LOG(LogAudio, Warning, "Sound %s: %s", Context.Filename.c_str(), Decoded.Error().Message.c_str());
    return false;
  }
  // Reached only after a full decode, so a failed load leaves the previous values in place.
  NumChannels = Decoded->NumChannels;
  SampleRate = Decoded->SampleRate;
  Samples = std::move(Decoded->Samples);
  return true;
}

float USoundWave::GetDuration() const {
  if (NumChannels <= 0 || SampleRate <= 0) return 0;
  // The integer division turns samples into frames: 88200 stereo samples are 44100 frames, which
  // at 44100 Hz last 1 second.
  return static_cast<float>(double(Samples.size() / std::size_t(NumChannels)) / SampleRate);
}
