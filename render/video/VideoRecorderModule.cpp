/*
 * Logs the FFmpeg library versions found at run time and checks for an H.264 encoder; a missing
 * one is logged as an error and start-up goes on.
 */
#include "render/video/VideoRecorderModule.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswscale/swscale.h>
}

#include "engine/core/Log.h"

KELVO_IMPLEMENT_MODULE(FVideoRecorderModule, "VideoRecorder")

namespace {

// FFmpeg packs major, minor and micro into 16, 8 and 8 bits: 0x010203 gives "1.2.3".
FString VersionText(unsigned Version) {
  return kelvo::str::Printf("%u.%u.%u", Version >> 16, (Version >> 8) & 0xFFu, Version & 0xFFu);
}

}  // namespace

void FVideoRecorderModule::StartupModule() {
  KELVO_LOG(LogVideoRecorder, Log, "FFmpeg libavformat %s, libavcodec %s, libavutil %s, libswscale %s",
            VersionText(avformat_version()).c_str(), VersionText(avcodec_version()).c_str(),
            VersionText(avutil_version()).c_str(), VersionText(swscale_version()).c_str());
  // MP4 movies need an H.264 encoder; without one every movie job fails at its first frame.
  if (!avcodec_find_encoder(AV_CODEC_ID_H264))
    KELVO_LOG(LogVideoRecorder, Error, "No H.264 encoder is installed: movies cannot be written as MP4");
}
