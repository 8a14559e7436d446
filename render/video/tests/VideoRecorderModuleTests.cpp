/*
 * Loads the module under a log capture and checks the lines it writes at start-up.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "render/video/VideoRecorderModule.h"

namespace {

TEST(VideoRecorderModule, StartsWithoutFailingAndNamesTheFFmpegItUses) {
  KelvoRegisterModule_FVideoRecorderModule();
  // Has to exist before the load, which is when the module logs.
  FScopedLogCapture Capture;
  ASSERT_NE(FModuleManager::Get().LoadModule("VideoRecorder"), nullptr);
  EXPECT_TRUE(Capture.Contains("FFmpeg libavformat"));
  EXPECT_FALSE(Capture.Contains("No H.264 encoder")) << "Debian's libavcodec brings libx264";
}

}  // namespace
