/*
 * Records short animations through a viewport client that notes the pawn's yaw at each draw, to
 * check when the pawn's camera follows the animation being recorded. The fixture installs that
 * client as the engine's viewport, sets the movie frame rate and builds a two-key turn. One test
 * expects the camera to follow and then return to the viewer, the other expects a cinematic pawn
 * or missing keys to leave it still.
 */
#include <gtest/gtest.h>

#include <vector>

#include "content/KelvoContent.h"
#include "content/tests/ContentTestFixture.h"
#include "content/ui/ContentScreens.h"
#include "engine/core/ConsoleManager.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/Canvas.h"
#include "engine/framework/Engine.h"
#include "engine/framework/World.h"
#include "render/viewport/KelvoViewportClient.h"
#include "session/presets/CameraCurve.h"
#include "session/presets/KelvoAnimation.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

// Notes where the pawn's camera is when each frame is drawn.
class UCameraWatchingClient : public UKelvoViewportClient {
  KELVO_CLASS(UCameraWatchingClient, UKelvoViewportClient)
 public:
  std::vector<double> Yaws;
  // Does not call the base Draw, so no scene is rendered; the grey canvas is the whole frame. A
  // draw without a pawn adds no entry, which would show up as a wrong count in the tests.
  void Draw(FViewport*, FCanvas* SceneCanvas) override {
    const APlayerController* PC = GetWorld() ? GetWorld()->GetFirstPlayerController() : nullptr;
    if (const APawn* Pawn = PC ? PC->GetPawn() : nullptr) Yaws.push_back(Pawn->GetActorRotation().Yaw);
    SceneCanvas->Clear(FColor(90, 90, 90));
  }
};
KELVO_IMPLEMENT_CLASS(UCameraWatchingClient, "CameraWatchingClient", "/Script/KelvoContentTests")

class PawnAnimationFollowTest : public kelvo::content::test::FContentEngineTest {
 protected:
  PawnAnimationFollowTest() : FContentEngineTest("", kelvo::content::GameModeClass()) {}
  void SetUp() override {
    FContentEngineTest::SetUp();
    if (HasFatalFailure()) return;
    Pawn = Cast<ABP_KelvoPawn>(Engine.GetWorld()->GetFirstPlayerController()->GetPawn());
    ASSERT_NE(Pawn, nullptr);
    UGameInstance* GameInstance = Engine.GetLoop().GetGameInstance();
    Client = NewObject<UCameraWatchingClient>(GameInstance);
    Client->Init(GameInstance);
    // Kept so that TearDown can put the engine's own viewport back.
    Previous = GEngine()->GameViewport;
    GEngine()->GameViewport = Client;
    Fps = IConsoleManager::Get().FindConsoleVariable("KELVO.Movie.FPS");
    // Ten frames a second make the one-second animation exactly ten frames long.
    Fps->Set(10);
    // A quarter turn in one second.
    Animation = NewObject<UKelvoAnimation>(Engine.Hub());
    std::vector<float> Values(NumCameraCurves, 0.0f);
    Values[static_cast<size_t>(ECameraCurve::CC_Distance)] = 200.0f;
    Values[static_cast<size_t>(ECameraCurve::CC_FocalLength)] = 35.0f;
    // The time is set before each CreateKeyframe, which places its key there. Values is reused for
    // the second key, so yaw alone changes between them.
    Animation->SetCurrentTime(0.0f);
    Animation->CreateKeyframe(Values, false, false);
    Values[static_cast<size_t>(ECameraCurve::CC_Yaw)] = 90.0f;
    Animation->SetCurrentTime(1.0f);
    Animation->CreateKeyframe(Values, false, false);
  }
  void TearDown() override {
    GEngine()->GameViewport = Previous;
    Fps->Set(60);
  }

  ABP_KelvoPawn* Pawn = nullptr;
  UCameraWatchingClient* Client = nullptr;
  UGameViewportClient* Previous = nullptr;
  IConsoleVariable* Fps = nullptr;
  UKelvoAnimation* Animation = nullptr;
  FTempDir Dir;
};

TEST_F(PawnAnimationFollowTest, TheCameraMovesWithTheRecordedAnimation) {
  ASSERT_TRUE(Client->RenderAnimation(Animation, Dir / "turn.mp4", 64, 48));
  ASSERT_EQ(Client->Yaws.size(), 10u);
  for (std::size_t I = 0; I < Client->Yaws.size(); ++I) EXPECT_NEAR(Client->Yaws[I], 9.0 * I, 1e-3) << "frame " << I;

  // Between recordings the camera is the viewer's again.
  EXPECT_EQ(Client->GetRecordingAnimation(), nullptr);
  std::vector<float> Preset(NumCameraCurves, 0.0f);
  Preset[static_cast<size_t>(ECameraCurve::CC_Yaw)] = 45.0f;
  Preset[static_cast<size_t>(ECameraCurve::CC_Distance)] = 150.0f;
  Pawn->OnSetCameraPresetValues(Preset, false, true, false);
  Engine.GetLoop().Tick();
  EXPECT_NEAR(Pawn->GetActorRotation().Yaw, 45.0, 1e-3);
}

TEST_F(PawnAnimationFollowTest, ACinematicPawnOrAnAnimationWithoutKeysLeavesTheCameraAlone) {
  struct FCase {
    const char* Label;
    bool bCinematic;
    bool bKeys;
  };
  const FCase Cases[] = {{"cinematic", true, true}, {"no keys", false, false}};
  for (const FCase& Case : Cases) {
    std::vector<float> Preset(NumCameraCurves, 0.0f);
    // The recorded turn runs from 0 upwards, so a yaw of -30 cannot be mistaken for a camera that
    // follows it.
    Preset[static_cast<size_t>(ECameraCurve::CC_Yaw)] = -30.0f;
    Preset[static_cast<size_t>(ECameraCurve::CC_Distance)] = 150.0f;
    Pawn->OnSetCameraPresetValues(Preset, false, true, false);
    Pawn->OnSetPawnCinematicMode(Case.bCinematic);
    UKelvoAnimation* Recorded = Animation;
    if (!Case.bKeys) {
      Recorded = NewObject<UKelvoAnimation>(Engine.Hub());
      // A single distance key at one second gives the animation a length, and so frames to draw,
      // while yaw has no key. ComputeLength has to come after the key is added.
      Recorded->GetCurve(ECameraCurve::CC_Distance).AddKey(1.0f, 100.0f);
      Recorded->ComputeLength();
    }
    Client->Yaws.clear();
    ASSERT_TRUE(Client->RenderAnimation(Recorded, Dir / (FString(Case.Label) + ".mp4"), 64, 48)) << Case.Label;
    // Without any draws the loop below would check nothing and still pass.
    ASSERT_FALSE(Client->Yaws.empty()) << Case.Label;
    for (const double Yaw : Client->Yaws) EXPECT_NEAR(Yaw, -30.0, 1e-3) << Case.Label;
    // Switched off before the next case, which must hold the camera still for want of keys and not
    // because of this mode.
    Pawn->OnSetPawnCinematicMode(false);
  }
}

}  // namespace
