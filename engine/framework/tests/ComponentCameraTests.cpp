/*
 * Spawns camera actors into a new world for each test and checks what their components report: the
 * field of view from lens and sensor, lens limits, focus distance and the view handed out. Lens
 * values given to setters are clamped at once, while a focal length written straight to its field
 * is corrected by the next world tick. The focus distance is also worked out on the tick, so the
 * focus tests begin play, change the settings, tick, and only then read it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/framework/CameraActors.h"
#include "engine/framework/World.h"

namespace {

double Degrees(double rad) { return rad * 180.0 / std::numbers::pi; }

struct CameraTest : ::testing::Test {
  UWorld* World = nullptr;

  void SetUp() override { World = NewObject<UWorld>(nullptr, FName("CameraWorld")); }
  // The fixture never deletes the world itself: it marks the object as garbage and leaves the
  // freeing to the collection, which therefore has to come second.
  void TearDown() override {
    World->MarkAsGarbage();
    CollectGarbage();
  }
};

TEST_F(CameraTest, CineCameraFieldOfViewFromFocalLengthAndSensor) {
  ACineCameraActor* actor = World->SpawnActor<ACineCameraActor>();
  UCineCameraComponent* cine = actor->GetCineCameraComponent();
  ASSERT_NE(cine, nullptr);
  EXPECT_EQ(actor->GetRootComponent(), cine);
  EXPECT_EQ(cine->GetName(), "CameraComponent");

  // 35 mm on the 23.76 × 13.365 mm digital film sensor.
  EXPECT_FLOAT_EQ(cine->CurrentFocalLength, 35.0f);
  // The angle is twice the arctangent of half the sensor width over the focal length: 11.88 / 35 =
  // 0.339, or 18.75 degrees on each side. The vertical angle uses half the height in the same way.
  EXPECT_NEAR(cine->GetHorizontalFieldOfView(), Degrees(2 * std::atan(23.76 / 2 / 35)), 1e-4);
  EXPECT_NEAR(cine->GetHorizontalFieldOfView(), 37.49, 0.01);
  EXPECT_NEAR(cine->GetVerticalFieldOfView(), Degrees(2 * std::atan(13.365 / 2 / 35)), 1e-4);
  EXPECT_FLOAT_EQ(cine->FieldOfView, cine->GetHorizontalFieldOfView()) << "the camera's own field follows the lens";
  EXPECT_NEAR(cine->AspectRatio, 16.0 / 9.0, 1e-4);

  cine->SetFieldOfView(90);
  // The inverse of the formula above: half of 90 degrees has a tangent of 1, so the focal length
  // equals half the sensor width, 11.88 mm.
  EXPECT_NEAR(cine->CurrentFocalLength, 23.76 / 2, 1e-4);
  EXPECT_NEAR(cine->FieldOfView, 90, 1e-4);
}

TEST_F(CameraTest, LensLimitsClampFocalLengthAndAperture) {
  UCineCameraComponent* cine = World->SpawnActor<ACineCameraActor>()->GetCineCameraComponent();
  struct Case {
    float Focal, Aperture, ExpectedFocal, ExpectedAperture;
  };
  // The first row lies below both limits and is raised to 4 and 1.2, the second lies above and is
  // lowered to 1000 and 22, and the third is in range and passes unchanged.
  for (const Case& c : std::vector<Case>{{2, 0.5f, 4, 1.2f}, {5000, 64, 1000, 22}, {50, 4, 50, 4}}) {
    cine->SetCurrentFocalLength(c.Focal);
    cine->SetCurrentAperture(c.Aperture);
    EXPECT_FLOAT_EQ(cine->CurrentFocalLength, c.ExpectedFocal);
    EXPECT_FLOAT_EQ(cine->CurrentAperture, c.ExpectedAperture);
  }
  // Written directly, as content does, the values are brought in at the next tick.
  cine->CurrentFocalLength = 1;
  World->BeginPlay();
  World->Tick(0.1f);
  EXPECT_FLOAT_EQ(cine->CurrentFocalLength, 4);
}

TEST_F(CameraTest, FocusDistanceFollowsTheFocusMethod) {
  ACineCameraActor* actor = World->SpawnActor<ACineCameraActor>(nullptr, FVector(0, 0, 0), FRotator(0, 0, 0));
  AActor* subject = World->SpawnActor<ACameraActor>(nullptr, FTransform(FVector(300, 400, 0)));
  UCineCameraComponent* cine = actor->GetCineCameraComponent();
  World->BeginPlay();

  struct Case {
    const char* What;
    ECameraFocusMethod Method;
    float Manual, Offset;
    AActor* Tracked;
    FVector TrackedOffset;
    float Expected;
  };
  // Tracked distances are straight lines from the camera, not depth along its view: the subject at
  // (300, 400, 0) is 500 away. An offset of (300, 400, 0) in its space gives (600, 800, 0), so
  // 1000. Without an actor the offset is itself a world point. Disabled gives 0 whatever the other
  // values.
  const Case cases[] = {
      {"manual", ECameraFocusMethod::Manual, 250, 0, nullptr, {}, 250},
      {"manual with offset", ECameraFocusMethod::Manual, 250, -50, nullptr, {}, 200},
      {"never nearer than the lens can focus", ECameraFocusMethod::Manual, 5, 0, nullptr, {}, 15},
      {"tracking an actor", ECameraFocusMethod::Tracking, 0, 0, subject, {}, 500},
      {"tracking with an offset", ECameraFocusMethod::Tracking, 0, 10, subject, {}, 510},
      {"tracking a point in the actor's space", ECameraFocusMethod::Tracking, 0, 0, subject, {300, 400, 0}, 1000},
      {"tracking a world point", ECameraFocusMethod::Tracking, 0, 0, nullptr, {0, 0, 120}, 120},
      {"disabled", ECameraFocusMethod::Disable, 250, 40, nullptr, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // A new settings object for each row keeps the method, offset or tracked actor of the row
    // before from carrying over, as all rows share one camera.
    FCameraFocusSettings focus;
    focus.FocusMethod = c.Method;
    focus.ManualFocusDistance = c.Manual;
    focus.FocusOffset = c.Offset;
    focus.TrackingFocusSettings.ActorToTrack = c.Tracked;
    focus.TrackingFocusSettings.RelativeOffset = c.TrackedOffset;
    cine->SetFocusSettings(focus);
    World->Tick(0.1f);
    EXPECT_NEAR(cine->CurrentFocusDistance, c.Expected, 1e-3);
  }
}

TEST_F(CameraTest, SmoothFocusEasesTowardsTheTarget) {
  UCineCameraComponent* cine = World->SpawnActor<ACineCameraActor>()->GetCineCameraComponent();
  World->BeginPlay();
  // The first tick runs before smoothing is switched on, so the distance jumps to 1000 and gives
  // the easing a known start.
  cine->FocusSettings.ManualFocusDistance = 1000;
  World->Tick(0.1f);
  ASSERT_FLOAT_EQ(cine->CurrentFocusDistance, 1000);

  cine->FocusSettings.bSmoothFocusChanges = true;
  cine->FocusSettings.FocusSmoothingInterpSpeed = 5;
  cine->FocusSettings.ManualFocusDistance = 2000;
  World->Tick(0.1f);
  // Each tick covers speed × time of the gap that is left: 5 × 0.1 is half of 1000, then half of
  // 500. A one-second frame gives 5, which has to be held at 1 or the distance would shoot past
  // 2000.
  EXPECT_NEAR(cine->CurrentFocusDistance, 1500, 1e-2) << "half way at speed 5 over 0.1 s";
  World->Tick(0.1f);
  EXPECT_NEAR(cine->CurrentFocusDistance, 1750, 1e-2);
  World->Tick(1.0f);
  EXPECT_NEAR(cine->CurrentFocusDistance, 2000, 1e-2) << "a long frame arrives without overshooting";
}

TEST_F(CameraTest, CameraViewIsWhereTheComponentLooks) {
  ACameraActor* actor = World->SpawnActor<ACameraActor>(nullptr, FVector(1, 2, 3), FRotator(-10, 45, 0));
  UCameraComponent* camera = actor->GetCameraComponent();
  EXPECT_FLOAT_EQ(camera->FieldOfView, 90);
  EXPECT_EQ(Cast<UCineCameraComponent>(camera), nullptr);
  // These settings are changed before the view is taken, so the checks below show that the view
  // carries the component's own projection and post-process values.
  camera->SetProjectionMode(ECameraProjectionMode::Orthographic);
  camera->PostProcessSettings.bOverride_AutoExposureBias = true;
  camera->PostProcessSettings.AutoExposureBias = 1.5f;

  FMinimalViewInfo view;
  camera->GetCameraView(0, view);
  EXPECT_TRUE(view.Location.Equals({1, 2, 3}, 1e-9));
  EXPECT_TRUE(view.Rotation.Equals({-10, 45, 0}, 1e-9));
  EXPECT_FLOAT_EQ(view.FOV, 90);
  EXPECT_EQ(view.ProjectionMode, ECameraProjectionMode::Orthographic);
  EXPECT_TRUE(view.PostProcessSettings.bOverride_AutoExposureBias);
  EXPECT_FLOAT_EQ(view.PostProcessSettings.AutoExposureBias, 1.5f);
  EXPECT_TRUE(camera->GetForwardVector().Equals(FRotator(-10, 45, 0).Vector(), 1e-9));
}

}  // namespace
