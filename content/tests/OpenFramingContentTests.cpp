/*
 * Checks how the camera is framed when a model is opened, by importing files through the subject
 * and reading the pawn's camera values or the silhouette in an alpha still. Boxes of chosen sizes
 * are written as OBJ files into a temporary directory, which the stills share. The tests cover a
 * first opening, a reload of the same file and a subject with nothing to fit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "content/KelvoContent.h"
#include "content/camera/OpenFraming.h"
#include "content/tests/ContentTestFixture.h"
#include "content/tests/Silhouette.h"
#include "content/ui/ContentScreens.h"
#include "engine/core/Paths.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/World.h"
#include "model/SubjectActor.h"
#include "render/tests/RenderTestStill.h"
#include "session/KelvoSubsystem.h"
#include "session/presets/CameraCurve.h"

namespace {

using kelvo::content::test::FSilhouette;
using kelvo::content::test::SilhouetteOf;
using kelvo::content::test::TouchesTheBorder;

// An OBJ box Size centimetres on each side standing on its origin.
FString WriteBox(const FTempDir& Dir, const FString& Name, double Size) {
  const FString File = Dir / (Name + ".obj");
  std::ofstream Out(File);
  const double H = Size * 0.5;
  // The bits of Corner choose the side on X, Y and Z. With Size 200, corner 5 (binary 101) is at
  // 100, -100, 200. OBJ counts vertices from 1, so the faces below call it 6.
  for (int Corner = 0; Corner < 8; ++Corner)
    Out << "v " << ((Corner & 1) ? H : -H) << ' ' << ((Corner & 2) ? H : -H) << ' ' << ((Corner & 4) ? Size : 0.0)
        << '\n';
  Out << "f 1 3 2\nf 2 3 4\nf 5 6 7\nf 6 8 7\nf 1 2 5\nf 2 6 5\nf 3 7 4\nf 4 7 8\nf 1 5 3\nf 3 5 7\nf 2 4 6\n"
         "f 4 8 6\n";
  return File;
}

class OpenFramingTest : public kelvo::content::test::FStudioContentTest {
 protected:
  void SetUp() override {
    FStudioContentTest::SetUp();
    if (HasFatalFailure()) return;
    Subject = Hub->GetCurrentSubject();
    ASSERT_NE(Subject, nullptr);
    Pawn = Cast<ABP_KelvoPawn>(UGameplayStatics::GetPlayerPawn(Engine.GetWorld(), 0));
    ASSERT_NE(Pawn, nullptr);
  }

  // The ticks after the import give the pawn its chance to frame the model before a test reads the
  // camera values.
  void Open(const FString& Model) {
    ASSERT_EQ(Subject->ImportScene(Model, false), Model);
    Engine.GetLoop().Tick();
    Engine.GetLoop().Tick();
  }

  // The current view as an alpha still of the window's shape.
  TOptional<FDecodedImage> RenderView(const FString& Name) {
    FRenderJob Job = kelvo::test::StillJob(Dir, Name, true);
    // 64 by 36 is a 16:9 picture, small enough to render once per case.
    Job.ResX = 64;
    Job.ResY = 36;
    bFinished = false;
    Hub->RenderJobs({Job});
    TickUntil(bFinished);
    EXPECT_TRUE(bFinished) << "the render never finished";
    return kelvo::test::ReadImage(*Job.OutputFile);
  }

  float Value(ECameraCurve Curve) const { return Pawn->CameraValues[static_cast<size_t>(Curve)]; }

  FTempDir Dir;
  ASubjectActor* Subject = nullptr;
  ABP_KelvoPawn* Pawn = nullptr;
};

TEST_F(OpenFramingTest, AnOpenedModelIsWholeAndCentredInTheFreeViewWhateverItsSize) {
  const FString Vase =
      FPaths::ConvertRelativePathToFull(kelvo::content::GetContentRoot() + "../examples/models/Vase/Vase.gltf");
  struct FCase {
    const char* Name;
    FString File;
  };
  // The box sizes span a factor of 100000, so a fixed distance or a fixed minimum could not
  // satisfy all the cases.
  const std::vector<FCase> Cases = {
      {"the vase", Vase},
      {"a 1 cm box", WriteBox(Dir, "Centimetre", 1.0)},
      {"a 1 km box", WriteBox(Dir, "Kilometre", 100000.0)},
      {"a 2 m box", WriteBox(Dir, "TwoMetres", 200.0)},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Looking from a side and from above, too far or too near for the model.
    std::vector<float> Values = Pawn->CameraValues;
    // Set before the model is opened, so framing has to replace the target height and distance but
    // leave yaw and pitch. At distance 5 the camera would be inside the 2 m box.
    Values[static_cast<size_t>(ECameraCurve::CC_Yaw)] = 30.0f;
    Values[static_cast<size_t>(ECameraCurve::CC_Pitch)] = -20.0f;
    Values[static_cast<size_t>(ECameraCurve::CC_TargetZ)] = 400.0f;
    Values[static_cast<size_t>(ECameraCurve::CC_Distance)] = 5.0f;
    Pawn->OnSetCameraPresetValues(Values, false, true, false);
    Open(Case.File);
    EXPECT_NEAR(Value(ECameraCurve::CC_Yaw), 30.0f, 1e-4) << "the direction is kept";
    EXPECT_NEAR(Value(ECameraCurve::CC_Pitch), -20.0f, 1e-4);

    const TOptional<FDecodedImage> Image = RenderView(Case.Name);
    ASSERT_TRUE(Image.has_value());
    const FSilhouette S = SilhouetteOf(*Image);
    // Integer arithmetic: 64 * 36 / 10 is 230, so at least 231 pixels must be covered.
    EXPECT_GT(S.Pixels, Image->Width * Image->Height / 10) << "large in the view";
    EXPECT_FALSE(TouchesTheBorder(S, *Image)) << "x " << S.MinX << ".." << S.MaxX << ", y " << S.MinY << ".." << S.MaxY;
    // One direction is enough, as a tall model fills the height and not the width: 32 columns or
    // 18 rows will do.
    EXPECT_TRUE(S.Width() >= 0.5 * Image->Width || S.Height() >= 0.5 * Image->Height) << "fills the view";
    // Pixel indices run from 0 to 63, so the middle is 31.5 and the silhouette's middle may be 6.4
    // columns off.
    EXPECT_NEAR((S.MinX + S.MaxX) * 0.5, (Image->Width - 1) * 0.5, 0.1 * Image->Width) << "centred across";
    EXPECT_NEAR((S.MinY + S.MaxY) * 0.5, (Image->Height - 1) * 0.5, 0.1 * Image->Height) << "centred up and down";
  }
}

TEST_F(OpenFramingTest, AReloadOfTheSameModelKeepsTheUsersView) {
  const FString Box = WriteBox(Dir, "Box", 50.0);
  Open(Box);
  const float Framed = Value(ECameraCurve::CC_Distance);
  Pawn->ZoomBy(-3.0f);
  const float Zoomed = Value(ECameraCurve::CC_Distance);
  // If the zoom had changed nothing, the comparison after the reload would pass without proving
  // anything.
  ASSERT_NE(Zoomed, Framed);
  Open(Box);
  EXPECT_EQ(Value(ECameraCurve::CC_Distance), Zoomed) << "the same file again is no new model";
  // The other box has the same size under another file name, so a fresh framing must come back to
  // the first distance, within a thousandth of it.
  Open(WriteBox(Dir, "Other", 50.0));
  EXPECT_NEAR(Value(ECameraCurve::CC_Distance), Framed, Framed * 1e-3) << "another file is framed afresh";
}

TEST_F(OpenFramingTest, NothingToFitLeavesTheCameraValues) {
  const std::vector<float> Values = Pawn->CameraValues;
  Subject->Clear(false);
  // The subject stays cleared for all three calls. The second also passes zero as the last
  // argument and the third a list of just two values; the answer must be an empty optional, not
  // made-up numbers.
  EXPECT_FALSE(kelvo::content::FramedCameraValues(*Hub, *Subject, Values, 40.0f, 1.5f).has_value());
  EXPECT_FALSE(kelvo::content::FramedCameraValues(*Hub, *Subject, Values, 40.0f, 0.0f).has_value());
  EXPECT_FALSE(kelvo::content::FramedCameraValues(*Hub, *Subject, {1.0f, 2.0f}, 40.0f, 1.5f).has_value());
}

}  // namespace
