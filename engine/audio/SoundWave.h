#pragma once
// Sounds: USoundBase is what plays; USoundWave is a sound decoded from an
// audio file (any format FFmpeg reads: WAV, FLAC, Ogg Vorbis, MP3, ...) into
// interleaved float samples.
// Asset JSON: {"Class": "SoundWave", "Source": "Chime.ogg"}

#include <vector>

#include "engine/framework/JsonAsset.h"
#include "engine/object/Object.h"

class USoundBase : public UObject {
  KELVO_CLASS(USoundBase, UObject)

 public:
  // Seconds; 0 for a sound that has none.
  virtual float GetDuration() const { return 0; }
};

class USoundWave : public USoundBase, public IJsonAsset {
  KELVO_CLASS(USoundWave, USoundBase)

 public:
  // Longer sounds are refused: an asset is a cue, not an album.
  static constexpr std::size_t MaxSamples = std::size_t(1) << 26;

  // Refuses a missing or undecodable source, and one without audio.
  bool LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) override;
  float GetDuration() const override;

  int32 NumChannels = 0;
  int32 SampleRate = 0;
  std::vector<float> Samples;  // interleaved, -1..1
};
