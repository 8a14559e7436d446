/*
 * Checks how the video output base class drives a codec, using a fake codec that logs its calls.
 * The tests swap the scene's PNG output for the fake, render the queue, and compare the log and
 * the reported files. Log and failure switch are static, so a test can reach them without holding
 * the instance that the render uses. They outlive a test, so each test sets both before building
 * its scene.
 */
#include <gtest/gtest.h>

#include "engine/movie_pipeline/MoviePipelineDeferredPasses.h"
#include "engine/movie_pipeline/MoviePipelineExecutorJob.h"
#include "engine/movie_pipeline/MoviePipelineImageSequenceOutput.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineVideoOutputBase.h"
#include "engine/movie_pipeline/tests/PipelineTestScene.h"

namespace {

// A codec that records what it is asked to do instead of encoding.
class UTestVideoOutput : public UMoviePipelineVideoOutputBase {
  KELVO_CLASS(UTestVideoOutput, UMoviePipelineVideoOutputBase)
 public:
  static inline std::vector<FString> Calls;
  static inline bool bFailOpen = false;

 protected:
  std::unique_ptr<FMoviePipelineVideoCodecWriter> Initialize_GameThread(const FString& InFileName,
                                                                        FIntPoint InResolution,
                                                                        EImagePixelType InPixelType, int32 InBitDepth,
                                                                        int32 InNumChannels) override {
    // Logged before the encode-thread initialisation gets its chance to fail, so an open entry
    // does not mean that the file was opened.
    Calls.push_back(
        kelvo::str::Printf("open %dx%d %d-bit %d", InResolution.X, InResolution.Y, InBitDepth, InNumChannels));
    EXPECT_EQ(InPixelType, EImagePixelType::Float16);
    EXPECT_FALSE(InFileName.empty());
    return std::make_unique<FMoviePipelineVideoCodecWriter>();
  }
  // The failure switch acts here, after a writer already exists, which exercises the later of the
  // two opening steps.
  bool Initialize_EncodeThread(FMoviePipelineVideoCodecWriter*) override { return !bFailOpen; }
  void WriteFrame_EncodeThread(FMoviePipelineVideoCodecWriter* InWriter, FImagePixelData* InPixelData,
                               const std::vector<FMoviePipelineCompositePass>&) override {
    // The byte count shows the pixel format reaching the codec: 8 * 6 pixels with four 2-byte
    // channels make 384 bytes.
    Calls.push_back(kelvo::str::Printf("frame %zu bytes srgb=%d", InPixelData->GetRawBytes().size(),
                                       InWriter->bConvertToSrgb ? 1 : 0));
  }
  void BeginFinalize_EncodeThread(FMoviePipelineVideoCodecWriter*) override { Calls.push_back("begin finalize"); }
  void Finalize_EncodeThread(FMoviePipelineVideoCodecWriter*) override { Calls.push_back("finalize"); }
  FString GetFilenameExtension() const override { return "mp4"; }
};
KELVO_IMPLEMENT_CLASS(UTestVideoOutput, "TestVideoOutput", "/Script/MoviePipelineTests")

UMoviePipelineExecutorJob* AddMovieJob(FPipelineTestScene& scene) {
  UMoviePipelineExecutorJob* job = scene.AddJob("movie");
  UMoviePipelineMasterConfig* config = job->GetConfiguration();
  // With the PNG output gone, the movie is the one file the job can report.
  config->RemoveSetting(config->FindSetting<UMoviePipelineImageSequenceOutput_PNG>());
  config->FindOrAddSetting<UTestVideoOutput>();
  return job;
}

TEST(MoviePipelineVideoOutput, AllFramesOfAPassGoToOneFileThatIsClosedAtTheEnd) {
  UTestVideoOutput::Calls.clear();
  UTestVideoOutput::bFailOpen = false;
  FPipelineTestScene scene(3);
  AddMovieJob(scene);
  UTestPipelineExecutor* executor = scene.Render();
  ASSERT_EQ(executor->Finished.size(), 1u);
  EXPECT_TRUE(executor->Finished[0].bSuccess);
  // The scene's file name format contains a frame number, but a movie holds many frames, so that
  // part must be absent from the name.
  EXPECT_EQ(executor->Finished[0].GetOutputFiles(), std::vector<FString>{scene.Dir / "TestSequence.mp4"});
  // One open, three frames for the three-frame sequence, then the two finalize steps in that
  // order. A file per frame would show up as repeated opens.
  const std::vector<FString> expected = {"open 8x6 16-bit 4",      "frame 384 bytes srgb=1", "frame 384 bytes srgb=1",
                                         "frame 384 bytes srgb=1", "begin finalize",         "finalize"};
  EXPECT_EQ(UTestVideoOutput::Calls, expected);
}

TEST(MoviePipelineVideoOutput, AFileThatCannotBeOpenedFailsTheJobWithoutHanging) {
  UTestVideoOutput::Calls.clear();
  UTestVideoOutput::bFailOpen = true;
  FPipelineTestScene scene(2);
  AddMovieJob(scene);
  // Render's own time limit covers the hang: if the failed open stalled the pipeline, its wait
  // would report a failure.
  UTestPipelineExecutor* executor = scene.Render();
  // Reset before the assertions, because a failing ASSERT leaves the test at once and would keep
  // the switch on for later tests.
  UTestVideoOutput::bFailOpen = false;
  ASSERT_EQ(executor->Finished.size(), 1u);
  EXPECT_FALSE(executor->Finished[0].bSuccess);
  EXPECT_TRUE(executor->Finished[0].GetOutputFiles().empty());
}

}  // namespace
