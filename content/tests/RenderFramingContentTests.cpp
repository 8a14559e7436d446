/*
 * Checks how a render's camera is fitted to the subject and focused on it, both in finished
 * pictures and on the camera itself. The picture tests move or scale the vase, render alpha stills
 * with a camera preset and measure the silhouette or its soft rim. The others call the framing
 * functions or the pawn directly and read the camera's position, rotation and focus. They share
 * the fixture's subject and preset, and the camera keeps the pose the last render or call left it
 * in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "content/KelvoContent.h"
#include "content/camera/RenderFraming.h"
#include "content/tests/ContentTestFixture.h"
#include "content/tests/Silhouette.h"
#include "content/ui/ContentScreens.h"
#include "engine/core/Paths.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/CineCameraComponent.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/Pawn.h"
#include "engine/framework/World.h"
#include "model/SubjectActor.h"
#include "render/tests/RenderTestStill.h"
#include "session/KelvoSubsystem.h"
#include "session/presets/CameraCurve.h"

namespace {

using kelvo::content::test::FSilhouette;
using kelvo::content::test::SilhouetteOf;
using kelvo::content::test::TouchesTheBorder;

// Whole in view, and filling the tighter side of the image most of the way.
bool IsFramed(const FSilhouette& S, const FDecodedImage& Image) {
  // For a 64 by 36 image this asks for at least 288 covered pixels, no contact with the border,
  // and a silhouette 38.4 wide or 21.6 high. One of the two sides is enough, because a tall model
  // in a wide image can fill only the height.
  return S.Pixels >= Image.Width * Image.Height / 8 && !TouchesTheBorder(S, Image) &&
         (S.Width() >= 0.6 * Image.Width || S.Height() >= 0.6 * Image.Height);
}

// A view looking down on the subject from the side, as a preset gives it.
std::vector<float> SideViewValues() {
  // Curves not set below stay at zero. Entries are addressed through the enum, so the list does
  // not depend on the order of the curves.
  std::vector<float> Values(NumCameraCurves, 0.0f);
  Values[static_cast<size_t>(ECameraCurve::CC_Yaw)] = 25.0f;
  Values[static_cast<size_t>(ECameraCurve::CC_Pitch)] = -15.0f;
  Values[static_cast<size_t>(ECameraCurve::CC_TargetZ)] = 15.0f;
  Values[static_cast<size_t>(ECameraCurve::CC_FocalLength)] = 35.0f;
  Values[static_cast<size_t>(ECameraCurve::CC_Distance)] = 120.0f;
  Values[static_cast<size_t>(ECameraCurve::CC_Aperture)] = 2.8f;
  return Values;
}

// Alpha stills of the bundled vase in the HDR scene, moved where the
// default view does not see it.
class RenderFramingTest : public kelvo::content::test::FStudioContentTest {
 protected:
  void SetUp() override {
    FStudioContentTest::SetUp();
    if (HasFatalFailure()) return;
    Subject = Hub->GetCurrentSubject();
    if (!Subject) {
      Subject = Engine.GetWorld()->SpawnActor<ASubjectActor>();
      Hub->SetCurrentSubject(Subject);
    }
    ASSERT_NE(Subject, nullptr);
    const FString Model =
        FPaths::ConvertRelativePathToFull(kelvo::content::GetContentRoot() + "../examples/models/Vase/Vase.gltf");
    ASSERT_EQ(Subject->ImportScene(Model, false), Model);
    // The last argument turns auto focus on. The returned string is what a job names to have the
    // preset applied.
    Preset = Hub->CreateNewCameraPreset("Side", SideViewValues(), ESettingsLevelEnum::SL_User, false, true);
  }

  // Without a preset of its own the job uses the fixture's auto-focused one. The jobs ask for
  // alpha, because the silhouettes are read from it.
  TOptional<FDecodedImage> Render(const FString& Name, int32 ResX, int32 ResY, bool bAutoFrame,
                                  const FString& PresetToApply = {}) {
    FRenderJob Job = kelvo::test::StillJob(Dir, Name, true);
    Job.ResX = ResX;
    Job.ResY = ResY;
    Job.bAutoFrame = bAutoFrame;
    Job.CameraPresetToApply = PresetToApply.empty() ? Preset : PresetToApply;
    bFinished = false;
    Hub->RenderJobs({Job});
    TickUntil(bFinished);
    EXPECT_TRUE(bFinished) << "the render never finished";
    return kelvo::test::ReadImage(*Job.OutputFile);
  }

  // Gives null when there is no pawn or it has no such camera; the tests assert on the result
  // before using it.
  UCineCameraComponent* PawnCamera() const {
    APawn* Pawn = UGameplayStatics::GetPlayerPawn(Engine.GetWorld(), 0);
    return Pawn ? Pawn->FindComponentByClass<UCineCameraComponent>() : nullptr;
  }

  FTempDir Dir;
  ASubjectActor* Subject = nullptr;
  FString Preset;
};

TEST_F(RenderFramingTest, AnAutoFramedStillShowsAnOffCentreModelWholeAndLarge) {
  struct FCase {
    const char* Name;
    FVector Location;
    double Scale;
    int32 ResX, ResY;
  };
  // The cases vary place, size and image shape, so that neither a fixed distance nor a fit to the
  // image's width alone would pass them all.
  const std::vector<FCase> Cases = {
      {"far off to the side, landscape", {900, -700, 300}, 1.0, 64, 36},
      {"far off to the side, portrait", {900, -700, 300}, 1.0, 36, 64},
      {"a giant behind the camera, square", {-2000, 1500, 100}, 40.0, 48, 48},
      {"a speck close by, landscape", {20, 30, 10}, 0.02, 64, 36},
  };
  // Without auto focus the lens draws no depth of field: the silhouette is the framing's alone.
  const FString Sharp =
      Hub->CreateNewCameraPreset("Side, sharp", SideViewValues(), ESettingsLevelEnum::SL_User, false, false);
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Location and scale are set as absolute values, so a case replaces the one before and does
    // not add to it.
    Subject->SetActorLocation(Case.Location);
    Subject->SetActorScale3D(FVector(Case.Scale, Case.Scale, Case.Scale));

    // The control picture: the same preset without framing must miss the model, otherwise the
    // framed picture below would prove nothing.
    const TOptional<FDecodedImage> Plain = Render("plain", Case.ResX, Case.ResY, false, Sharp);
    ASSERT_TRUE(Plain.has_value());
    EXPECT_FALSE(IsFramed(SilhouetteOf(*Plain), *Plain)) << "the preset's own view does not frame the model";

    const TOptional<FDecodedImage> Framed = Render("framed", Case.ResX, Case.ResY, true, Sharp);
    ASSERT_TRUE(Framed.has_value());
    ASSERT_EQ(Framed->Width, Case.ResX);
    const FSilhouette S = SilhouetteOf(*Framed);
    EXPECT_TRUE(IsFramed(S, *Framed)) << S.Pixels << " pixels, x " << S.MinX << ".." << S.MaxX << ", y " << S.MinY
                                      << ".." << S.MaxY;
    // Pixel columns of a 64 wide image run from 0 to 63, so their middle is 31.5, and the
    // silhouette's middle may lie up to 9.6 columns from it. For 36 rows the middle is 17.5 and
    // the allowance 5.4.
    EXPECT_NEAR((S.MinX + S.MaxX) * 0.5, (Case.ResX - 1) * 0.5, 0.15 * Case.ResX) << "centred across";
    EXPECT_NEAR((S.MinY + S.MaxY) * 0.5, (Case.ResY - 1) * 0.5, 0.15 * Case.ResY) << "centred up and down";
  }
}

TEST_F(RenderFramingTest, OnlyAnAutoFocusedPresetBlursAndThenByItsAperture) {
  // Pixels the subject covers in part: the anti-aliased rim of a sharp
  // picture, a wide band where the lens blurs.
  const auto Soft = [](const FDecodedImage& Image) {
    int32 Count = 0;
    for (int32 Y = 0; Y < Image.Height; ++Y)
      for (int32 X = 0; X < Image.Width; ++X) {
        const uint8 A = kelvo::test::PixelAt(Image, X, Y).A;
        // Counts alpha from 9 to 246. Nearly clear and nearly opaque pixels are left out, so
        // slight noise in either does not pass for blur.
        Count += A > 8 && A < 247;
      }
    return Count;
  };
  const auto WithAperture = [&](float Aperture, bool bAutoFocus) {
    std::vector<float> Values = SideViewValues();
    Values[static_cast<size_t>(ECameraCurve::CC_Distance)] = 60.0f;  // close, with the backdrop far behind
    Values[static_cast<size_t>(ECameraCurve::CC_Aperture)] = Aperture;
    // The offset moves the focus from the target's distance of 60 to 35, in front of the model, so
    // the outline falls out of focus.
    Values[static_cast<size_t>(ECameraCurve::CC_FocusOffset)] = bAutoFocus ? -25.0f : 0.0f;
    return Hub->CreateNewCameraPreset("Lens", Values, ESettingsLevelEnum::SL_User, false, bAutoFocus);
  };
  const auto SoftPixels = [&](const char* Name, float Aperture, bool bAutoFocus) {
    const TOptional<FDecodedImage> Image = Render(Name, 96, 54, false, WithAperture(Aperture, bAutoFocus));
    EXPECT_TRUE(Image.has_value()) << Name;
    // A missing picture has already been reported and counts as 0, so the remaining renders still
    // run.
    return Image ? Soft(*Image) : 0;
  };
  const int32 SharpWide = SoftPixels("sharp-wide", 1.2f, false);
  const int32 SharpNarrow = SoftPixels("sharp-narrow", 22.0f, false);
  const int32 BlurNarrow = SoftPixels("blur-narrow", 22.0f, true);
  const int32 BlurWide = SoftPixels("blur-wide", 1.2f, true);
  // The allowance is a tenth of the count plus 2, so 100 soft pixels may differ by 12. The fixed 2
  // leaves some room when the count is below 10 and the integer division gives 0.
  EXPECT_NEAR(SharpWide, SharpNarrow, SharpNarrow / 10 + 2) << "without auto focus the aperture changes nothing";
  EXPECT_GT(BlurWide, SharpWide * 2) << "auto focus in front of the model blurs its outline";
  EXPECT_GT(BlurWide, BlurNarrow) << "the wider the aperture, the wider the blur";
}

TEST_F(RenderFramingTest, APresetFocusesThePawnsLensOnlyWhenItAutoFocuses) {
  auto* Pawn = Cast<ABP_KelvoPawn>(UGameplayStatics::GetPlayerPawn(Engine.GetWorld(), 0));
  ASSERT_NE(Pawn, nullptr);
  UCineCameraComponent* Camera = PawnCamera();
  ASSERT_NE(Camera, nullptr);
  std::vector<float> Values = SideViewValues();
  Values[static_cast<size_t>(ECameraCurve::CC_FocusOffset)] = -10.0f;
  struct FCase {
    bool bAutoFocus;
    float FocusDistance;  // what the view hands the renderers
  };
  // The preset's distance of 120 and its offset of -10 give a focus distance of 110; without auto
  // focus the view carries 0. The first case is repeated at the end to show that switching auto
  // focus off does not stick.
  for (const FCase& Case : {FCase{true, 110.0f}, FCase{false, 0.0f}, FCase{true, 110.0f}}) {
    SCOPED_TRACE(Case.bAutoFocus);
    Pawn->OnSetCameraPresetValues(Values, false, true, Case.bAutoFocus);
    FMinimalViewInfo View;
    Camera->GetCameraView(0.0f, View);
    EXPECT_NEAR(View.FocusDistance, Case.FocusDistance, 1e-3) << "the target's distance, moved by the offset";
    // Aperture and focal length reach the view unchanged whether or not the preset focuses.
    EXPECT_FLOAT_EQ(View.Aperture, 2.8f);
    EXPECT_NEAR(View.FocalLength, 35.0f, 1e-3);
  }
}

TEST_F(RenderFramingTest, TheFramedCameraKeepsItsDirectionAndFocusesOnTheModel) {
  Subject->SetActorLocation(FVector(900, -700, 300));
  ASSERT_TRUE(Render("framed", 64, 36, true).has_value());
  UCineCameraComponent* Camera = PawnCamera();
  ASSERT_NE(Camera, nullptr);
  const FRotator View = Camera->GetComponentRotation();
  // Framing may move the camera but not turn it, so yaw and pitch are still those of the preset.
  EXPECT_NEAR(View.Yaw, 25.0, 1e-3);
  EXPECT_NEAR(View.Pitch, -15.0, 1e-3);

  // The preset asks for auto focus: the focus lies on the model.
  const FBox Box = Subject->GetWorldBounds();
  const FVector Eye = Camera->GetComponentLocation();
  // Starting values that the first corner replaces: larger than any distance met here, and zero.
  double Nearest = 1e300;
  double Farthest = 0;
  // The three bits of the number choose the maximum or minimum on each axis. Corner 5, binary 101,
  // is maximum X, minimum Y and maximum Z.
  for (int32 Corner = 0; Corner < 8; ++Corner) {
    const FVector Point((Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y,
                        (Corner & 4) ? Box.Max.Z : Box.Min.Z);
    Nearest = std::min(Nearest, (Point - Eye).Size());
    Farthest = std::max(Farthest, (Point - Eye).Size());
  }
  EXPECT_EQ(Camera->FocusSettings.FocusMethod, ECameraFocusMethod::Manual);
  // The nearest and farthest corners bound the model's depth as seen from the camera, so a focus
  // distance strictly between them lies within that range. The check does not fix the exact point.
  EXPECT_GT(Camera->FocusSettings.ManualFocusDistance, Nearest);
  EXPECT_LT(Camera->FocusSettings.ManualFocusDistance, Farthest);
}

TEST_F(RenderFramingTest, FramingNeedsARenderASubjectAndSomethingToFit) {
  // No job is running at this point, so the current framing asks for neither a fit nor a focus.
  EXPECT_FALSE(kelvo::content::CurrentRenderFraming().bFrame);
  EXPECT_FALSE(kelvo::content::CurrentRenderFraming().bFocus);
  UCineCameraComponent* Camera = PawnCamera();
  ASSERT_NE(Camera, nullptr);
  const FVector Before = Camera->GetComponentLocation();
  const kelvo::content::FRenderFraming Asked{true, true, 16.0f / 9.0f};
  Hub->SetCurrentSubject(nullptr);
  EXPECT_FALSE(kelvo::content::FrameSubject(*Hub, *Camera, Asked));
  Hub->SetCurrentSubject(Subject);
  EXPECT_FALSE(kelvo::content::FrameSubject(*Hub, *Camera, {true, true, 0.0f})) << "no image to fit";
  // Covers both refusals above: neither the missing subject nor an image aspect of zero may have
  // moved the camera.
  EXPECT_EQ(Camera->GetComponentLocation(), Before);
  EXPECT_TRUE(kelvo::content::FrameSubject(*Hub, *Camera, Asked));
  // The same request now succeeds, which shows that the refusals came from the missing subject and
  // the zero aspect and not from the request.
  EXPECT_NE(Camera->GetComponentLocation(), Before);

  // A subject with no model left cannot be fitted; the focus still goes to it.
  const FVector Framed = Camera->GetComponentLocation();
  Subject->Clear(false);
  // A value the call has to replace. Without it, the distance left by the successful framing above
  // could be taken for a new result.
  Camera->FocusSettings.ManualFocusDistance = 1.0f;
  // The result speaks for the fit alone: it is false here although the focus distance has been
  // set. That distance runs from the unmoved camera to the centre of the subject's bounds.
  EXPECT_FALSE(kelvo::content::FrameSubject(*Hub, *Camera, Asked));
  EXPECT_EQ(Camera->GetComponentLocation(), Framed);
  EXPECT_NEAR(Camera->FocusSettings.ManualFocusDistance, (Subject->GetWorldBounds().GetCenter() - Framed).Size(), 1e-2);
}

TEST_F(RenderFramingTest, AKeptFitFollowsTheSubjectWhenItMovesScalesOrTurns) {
  UCineCameraComponent* Camera = PawnCamera();
  ASSERT_NE(Camera, nullptr);
  // Focus is not asked for, as this test compares camera positions only.
  const kelvo::content::FRenderFraming Asked{true, false, 16.0f / 9.0f};
  kelvo::content::FRenderFramingMemo Memo;
  // The first call with the memo has nothing kept and works out the fit; the later calls pass the
  // same memo and must notice that the subject has changed.
  ASSERT_TRUE(kelvo::content::FrameSubject(*Hub, *Camera, Asked, Memo));

  const std::vector<std::function<void()>> Changes = {
      [this] { Subject->SetActorLocation(FVector(500, 200, 0)); },
      [this] { Subject->SetActorScale3D(FVector(3, 3, 3)); },
      [this] { Subject->SetActorRotation(FRotator(70, 0, 0)); },
  };
  for (size_t Index = 0; Index < Changes.size(); ++Index) {
    SCOPED_TRACE(Index);
    const FVector Kept = Camera->GetComponentLocation();
    // The changes add up: the scaled subject is also the moved one, and the last step turns it on
    // top of both.
    Changes[Index]();
    ASSERT_TRUE(kelvo::content::FrameSubject(*Hub, *Camera, Asked, Memo));
    const FVector FromMemo = Camera->GetComponentLocation();
    EXPECT_NE(FromMemo, Kept) << "the kept fit was reused after the subject changed";
    // Without the memo the fit is worked out afresh, starting from where the previous call left
    // the camera. The positions are compared exactly, so the fit must neither depend on the
    // starting position nor drift when it is repeated.
    ASSERT_TRUE(kelvo::content::FrameSubject(*Hub, *Camera, Asked));
    EXPECT_EQ(Camera->GetComponentLocation(), FromMemo) << "a fresh fit lands elsewhere";
  }
}

}  // namespace
