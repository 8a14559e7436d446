/*
 * Sends movie jobs through the hub and checks what they leave behind: frame count, size, codec,
 * length and colour of the file, the handling of a taken name or an odd size, and the state of the
 * world afterwards. The fixture gives the hub a configuration with MP4 output, AddAnimation makes
 * a camera move of a given length and Movie builds the job that renders it. RenderJobs only starts
 * the work, so a test ticks until RenderFinished holds before it reads a file.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/App.h"
#include "engine/core/ConsoleManager.h"
#include "engine/core/Log.h"
#include "engine/framework/PlayerController.h"
#include "engine/movie_pipeline/LevelSequenceActor.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"
#include "engine/image/Material.h"
#include "render/pipeline/MoviePipelineMpgOutput.h"
#include "render/tests/RenderTestFixture.h"
#include "render/video/tests/MovieReadBack.h"
#include "session/presets/KelvoAnimation.h"

namespace {

class MovieOutputTest : public kelvo::test::FRenderTestFixture {
 protected:
  void SetUp() override {
    // Hub and StillConfig belong to the base fixture, so its set-up has to run before they are
    // used.
    FRenderTestFixture::SetUp();
    MovieConfig = NewObject<UMoviePipelineMasterConfig>(Hub);
    MovieConfig->FindOrAddSetting<UMoviePipelineMpgOutput>();
    Hub->SetDefaultConfigs(StillConfig, MovieConfig);
  }

  // A camera move of Seconds, composed into the hub; its id.
  FString AddAnimation(float Seconds) {
    UKelvoAnimation* Animation = Hub->CreateNewAnimation(ESettingsLevelEnum::SL_User);
    EXPECT_NE(Animation, nullptr);
    if (!Animation) return {};
    Animation->SetCurrentTime(0.0f);
    // CreateKeyframe takes no time argument, so SetCurrentTime goes before each key. The two keys
    // differ only in their first value, 1 against 30.
    Animation->CreateKeyframe(std::vector<float>(12, 1.0f), false, false);
    Animation->SetCurrentTime(Seconds);
    std::vector<float> End(12, 1.0f);
    End[0] = 30.0f;
    Animation->CreateKeyframe(End, false, false);
    // The hub is searched by pointer because CreateNewAnimation returns the object and not its id.
    // An animation the hub does not list gives an empty id.
    for (const auto& [Id, Each] : Hub->GetAnimations())
      if (Each == Animation) return Id;
    return {};
  }

  // The default size is even both ways, as a movie needs; a test passes its own size to break
  // that.
  FRenderJob Movie(const FString& Name, const FString& AnimationId, int32 Width = 32, int32 Height = 24) const {
    FRenderJob Job;
    Job.Name = Name;
    Job.Type = ERenderJobTypeEnum::RT_MOVIE;
    Job.OutputFile = Dir / (Name + ".mp4");
    Job.ResX = Width;
    Job.ResY = Height;
    Job.FrameRate = 30;
    Job.Settings.CurrentAnimation = AnimationId;
    return Job;
  }

  // The M of the pipeline's last "Rendered frame N of M" line.
  static int32 FramesAnnounced(const FScopedLogCapture& Capture) {
    int32 Total = 0;
    for (const FLogLine& Line : Capture.GetLines()) {
      int32 N = 0;
      int32 M = 0;
      // Counts only the closing line of a run: "Rendered frame 9 of 9" gives 9, while "3 of 9" is
      // passed over. A run that stops early therefore leaves 0.
      if (std::sscanf(Line.Message.c_str(), "Rendered frame %d of %d", &N, &M) == 2 && N == M) Total = M;
    }
    return Total;
  }

  UMoviePipelineMasterConfig* MovieConfig = nullptr;
};

TEST_F(MovieOutputTest, AMovieJobWritesOneMp4WithEveryFrameAndAnnouncesItsProgress) {
  AddSubject();
  const FString AnimationId = AddAnimation(0.3f);
  ASSERT_FALSE(AnimationId.empty());
  FScopedLogCapture Capture;
  Hub->RenderJobs({Movie("turntable", AnimationId)});
  ASSERT_EQ(Hub->GetCurrentRenderPipelineSequences().size(), 1u);
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); })) << "the render never finished";

  const int32 Frames = FramesAnnounced(Capture);
  // 0.3 s at 30 frames per second is 9 frames, and one more is allowed for the end. The file is
  // then held to the announced count, not to a fixed number.
  EXPECT_GE(Frames, 9);
  EXPECT_LE(Frames, 10);
  const auto Read = kelvo::test::ReadMovie(Dir / "turntable.mp4");
  ASSERT_TRUE(Read) << "no movie written";
  EXPECT_EQ(Read->CodecName, "h264");
  EXPECT_EQ(Read->Width, 32);
  EXPECT_EQ(Read->Height, 24);
  EXPECT_EQ(Read->FrameCount, Frames);
  // The tolerance is one and a half frames, 0.05 s.
  EXPECT_NEAR(Read->DurationSeconds, Frames / 30.0, 1.5 / 30.0);
  EXPECT_EQ(Hub->AnimationRenders, 1);
  // Only the movie: no frame went anywhere else.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Get()), {}), 1);
}

TEST_F(MovieOutputTest, AMovieWhoseNameIsTakenKeepsAllItsFramesInOneNewFile) {
  AddSubject();
  const FString AnimationId = AddAnimation(0.2f);
  std::ofstream(Dir / "taken.mp4") << "someone else's file";
  FRenderJob Job = Movie("taken", AnimationId);
  // With overwriting off, the file written above makes the plain name unavailable, and numbering
  // starts at 2.
  MovieConfig->FindOrAddSetting<UMoviePipelineOutputSetting>()->bOverrideExistingOutput = false;
  Hub->RenderJobs({Job});
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); }));
  const auto Read = kelvo::test::ReadMovie(Dir / "taken_(2).mp4");
  ASSERT_TRUE(Read);
  EXPECT_GE(Read->FrameCount, 6);
  // If the free name were looked up again for each frame, the movie's own "taken_(2).mp4" would
  // count as taken and the next frame would go to "taken_(3).mp4".
  EXPECT_FALSE(FPaths::FileExists(Dir / "taken_(3).mp4")) << "later frames must not start another file";
  std::ifstream Original(Dir / "taken.mp4");
  std::string Text;
  std::getline(Original, Text);
  EXPECT_EQ(Text, "someone else's file");
}

TEST_F(MovieOutputTest, AMovieRunStepsTimeByItsFrameRateAndLeavesTheWorldClean) {
  AddSubject();
  const FString AnimationId = AddAnimation(0.2f);
  ALevelSequenceActor* Player = Engine.GetWorld()->SpawnActor<ALevelSequenceActor>();
  // A weak pointer can tell that the actor is gone, which the raw pointer cannot.
  TWeakObjectPtr<ALevelSequenceActor> Watched(Player);
  APlayerController* Controller = Engine.GetWorld()->GetFirstPlayerController();
  ASSERT_NE(Controller, nullptr);
  Controller->SetIgnoreMoveInput(true);
  // Called twice because Unreal stacks these requests: undoing just one would leave move input
  // ignored, and the test expects it to be accepted after the run.
  Controller->SetIgnoreMoveInput(true);
  FRenderJob Job = Movie("steps", AnimationId);
  // Differs from the 30 that Movie sets, so a step of 1/24 s can only come from this job's rate.
  Job.FrameRate = 24;
  Hub->RenderJobs({Job});
  bool bSawStep = false;
  ASSERT_TRUE(TickUntil([&] {
    // The fixed step is on only while the job runs, so it is sampled at every poll and a single
    // sighting is kept.
    bSawStep = bSawStep || (FApp::UseFixedTimeStep() && std::abs(FApp::GetFixedDeltaTime() - 1.0 / 24) < 1e-9);
    return RenderFinished();
  }));
  EXPECT_TRUE(bSawStep) << "the job ran with a fixed step of one frame";
  EXPECT_FALSE(FApp::UseFixedTimeStep()) << "restored after the job";
  EXPECT_FALSE(Controller->IsMoveInputIgnored());
  EXPECT_FALSE(Watched.IsValid()) << "the run's sequence players are gone";
  // 0.2 s at 24 frames per second is 4.8 frames, so at least 4 are whole.
  EXPECT_GE(kelvo::test::ReadMovie(Dir / "steps.mp4")->FrameCount, 4);
}

TEST_F(MovieOutputTest, AStillAndAMovieOfOneColourSpaceComeOutAlike) {
  IConsoleVariable* ColorSpace = IConsoleManager::Get().FindConsoleVariable("KELVO.ColorSpace");
  ASSERT_NE(ColorSpace, nullptr);
  // An unlit grey square filling the view: every pixel is the base colour.
  UMaterial* Grey = NewObject<UMaterial>(Hub);
  Grey->ShadingModel = EMaterialShadingModel::MSM_Unlit;
  Grey->bTwoSided = true;
  Grey->Defaults.Vectors.Add(FName("BaseColor"), FLinearColor(0.214f, 0.214f, 0.214f, 1));
  AddSubject(Grey);
  const FString AnimationId = AddAnimation(0.1f);
  struct FCase {
    int32 Space;
    int32 Expected;  // the 8-bit value of linear 0.214 in that space
  };
  // 55 is the linear value itself, 0.214 x 255 = 54.6 rounded. 128 is the same value through the
  // sRGB curve, which gives about 0.5.
  for (const FCase& Case : {FCase{1, 128}, FCase{2, 115}, FCase{3, 55}}) {
    SCOPED_TRACE(Case.Space);
    ColorSpace->Set(Case.Space, ECVF_SetByConsole);
    const FString Name = "space" + std::to_string(Case.Space);
    Log.clear();
    // The still and the movie share a name and differ in extension, and the space number keeps
    // each round's files apart from the others.
    Hub->RenderJobs({Still(Name), Movie(Name, AnimationId)});
    ASSERT_TRUE(TickUntil([this] { return RenderFinished(); }));
    const TOptional<FDecodedImage> Still = ReadImage(Dir / (Name + ".png"));
    const auto Frame = kelvo::test::ReadFirstFrame(Dir / (Name + ".mp4"));
    ASSERT_TRUE(Still.has_value());
    ASSERT_TRUE(Frame.has_value()) << "no movie frame read back";
    const kelvo::test::FPixel StillCentre = At(*Still, 16, 12);
    // Rows are packed with three bytes per pixel, so in a frame 32 wide pixel (16, 12) starts at
    // byte (12 x 32 + 16) x 3 = 1200.
    const uint8_t* MovieCentre = &Frame->Rgb[(static_cast<size_t>(12) * Frame->Width + 16) * 3];
    EXPECT_NEAR(StillCentre.G, Case.Expected, 3);
    // The encoder's colour subsampling and range cost a few levels, no more.
    EXPECT_NEAR(MovieCentre[0], StillCentre.R, 4);
    EXPECT_NEAR(MovieCentre[1], StillCentre.G, 4);
    EXPECT_NEAR(MovieCentre[2], StillCentre.B, 4);
  }
  // The console variable outlives the test, so it is set back for the tests that follow.
  ColorSpace->Set(0, ECVF_SetByConsole);
}

TEST_F(MovieOutputTest, AnOddSizedMovieIsRefusedWithItsSize) {
  const FString AnimationId = AddAnimation(0.2f);
  FScopedLogCapture Capture;
  // Only the width is odd: one odd side is enough for a refusal.
  Hub->RenderJobs({Movie("odd", AnimationId, 33, 24)});
  EXPECT_TRUE(Hub->GetCurrentRenderPipelineSequences().empty());
  EXPECT_TRUE(Capture.Contains("33 x 24 is odd"));
  // A refused job still has to end in the finished state, or whoever waits for the render would
  // wait forever.
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); }, 100));
  EXPECT_FALSE(FPaths::FileExists(Dir / "odd.mp4"));
}

}  // namespace
