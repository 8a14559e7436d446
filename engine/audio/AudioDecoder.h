#pragma once
// Decoding an audio file's first audio stream with FFmpeg.

#include <vector>

#include "engine/core/Expected.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo::audio {

struct FDecodedAudio {
  int32 NumChannels = 0;
  int32 SampleRate = 0;
  std::vector<float> Samples;  // interleaved
};

// Refuses files with more than MaxSamples samples (all channels counted).
TExpected<FDecodedAudio> DecodeAudioFile(const FString& Filename, std::size_t MaxSamples);

}  // namespace kelvo::audio
