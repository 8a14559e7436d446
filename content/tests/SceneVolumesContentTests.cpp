#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/KelvoContent.h"
#include "content/tests/ContentTestFixture.h"
#include "content/tests/Silhouette.h"
#include "engine/core/FileHelper.h"
#include "engine/core/Paths.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/World.h"
#include "model/SubjectActor.h"
#include "render/tests/RenderTestStill.h"
#include "session/KelvoSubsystem.h"

namespace {

using kelvo::content::test::FSilhouette;
using kelvo::content::test::SilhouetteOf;
using kelvo::content::test::TouchesTheBorder;

// Fresh imports of the bundled vase, its root node scaled and moved, rendered
// as alpha stills from the scene's default view (no preset, no framing).
class SceneVolumesTest : public kelvo::content::test::FStudioContentTest {
 protected:
  void SetUp() override {
    FStudioContentTest::SetUp();
    if (HasFatalFailure()) return;
    if (!Hub->GetCurrentSubject()) Hub->SetCurrentSubject(Engine.GetWorld()->SpawnActor<ASubjectActor>());
    ASSERT_NE(Hub->GetCurrentSubject(), nullptr);
  }

  // A copy of the vase whose root node has this scale and translation (metres).
  FString VaseCopy(const FString& Name, double Scale, const std::vector<double>& Translation) const {
    const std::filesystem::path Source =
        std::filesystem::path(kelvo::content::GetContentRoot()) / "../examples/models/Vase";
    const std::filesystem::path Folder = std::filesystem::path(Dir.Get()) / Name;
    std::filesystem::create_directories(Folder);
    for (const char* File : {"Vase.bin", "Glaze_BaseColor.png", "Glaze_MetallicRoughness.png"})
      std::filesystem::copy_file(Source / File, Folder / File);
    FString Text;
    EXPECT_TRUE(FFileHelper::LoadFileToString(Text, (Source / "Vase.gltf").string()));
    nlohmann::json Document = nlohmann::json::parse(Text);
    Document["nodes"][0]["scale"] = {Scale, Scale, Scale};
    Document["nodes"][0]["translation"] = Translation;
    const FString Model = (Folder / "Vase.gltf").string();
    EXPECT_TRUE(FFileHelper::SaveStringToFile(Document.dump(), Model));
    return Model;
  }

  TOptional<FDecodedImage> Render(const FString& Model, const FString& Scene) {
    FRenderJob Job = kelvo::test::StillJob(Dir, "still", true);
    Job.ResX = 64;
    Job.ResY = 36;
    Job.Settings.ModelFile = Model;
    Job.Settings.CurrentScene = FName(Scene);
    bFinished = false;
    Hub->RenderJobs({Job});
    TickUntil(bFinished);
    EXPECT_TRUE(bFinished) << "the render never finished";
    return kelvo::test::ReadImage(*Job.OutputFile);
  }

  FTempDir Dir;
};

TEST_F(SceneVolumesTest, AModelOfAnySizeComesInWholeInTheDefaultView) {
  struct FCase {
    const char* Name;
    double Scale;
    std::vector<double> Translation;
    // The least share of the image's height the model takes.
    double MinHeightShare;
  };
  const std::vector<FCase> Cases = {
      {"as made", 1.0, {0, 0, 0}, 0.4},
      {"a metre tall", 3.4, {0, 0, 0}, 0.4},
      {"hundreds of metres across, far off", 1000.0, {400, 120, 50}, 0.4},
      {"three millimetres tall", 0.01, {0, 0, 0}, 0.05},
      // Its box reaches back to the model's own origin, so it comes in small.
      {"off to one side", 1.0, {3, -2, 0.5}, 0.05},
  };
  // Both scenes fit imports into the same volumes, in front of the same default camera.
  const FBox MaxVolume(FVector(-15, -15, 0), FVector(15, 15, 30));
  int32 Copies = 0;
  for (const char* Scene : {"SceneHDR:HDR", "Scene_FlatBackground:FlatBackground"}) {
    for (const FCase& Case : Cases) {
      SCOPED_TRACE(std::string(Scene) + ": " + Case.Name);
      const FString Model = VaseCopy("vase-" + std::to_string(++Copies), Case.Scale, Case.Translation);
      const TOptional<FDecodedImage> Image = Render(Model, Scene);
      ASSERT_TRUE(Image.has_value());
      EXPECT_EQ(Hub->GetCurrentModelFileName(), Model);
      const FBox Placed = Hub->GetCurrentSubject()->GetWorldBounds();
      EXPECT_TRUE(MaxVolume.ExpandBy(1e-3).IsInside(Placed.Min) && MaxVolume.ExpandBy(1e-3).IsInside(Placed.Max))
          << "z " << Placed.Min.Z << ".." << Placed.Max.Z << ", x " << Placed.Min.X << ".." << Placed.Max.X;
      // Only the HDR scene's alpha is the subject's own layer.
      if (FString(Scene) != "SceneHDR:HDR") continue;
      const FSilhouette S = SilhouetteOf(*Image);
      ASSERT_GT(S.Pixels, 0) << "the model is in view";
      EXPECT_FALSE(TouchesTheBorder(S, *Image))
          << "x " << S.MinX << ".." << S.MaxX << ", y " << S.MinY << ".." << S.MaxY;
      EXPECT_GE(S.Height(), Case.MinHeightShare * Image->Height);
    }
  }
}

}  // namespace
