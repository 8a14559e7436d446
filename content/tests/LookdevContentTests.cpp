/*
 * Drives the content's material list, material editor and colour chooser as a user would, and
 * checks the outcome in the material instances and in rendered stills. The fixture imports the
 * vase, puts the player's pawn in front of it and adds a material list to the viewport. Both
 * material tests take the same path: build the rows, click a row so that the shared editor holds
 * its material, change it, render, then reset and render again for comparison with the first
 * still. The last test follows the controller's colour chooser from activation to commit and
 * renders nothing.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "content/KelvoContent.h"
#include "content/tests/ContentTestFixture.h"
#include "content/ui/ContentScreens.h"
#include "content/ui/LookdevWidgets.h"
#include "engine/core/FileHelper.h"
#include "engine/core/Paths.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/Pawn.h"
#include "engine/framework/World.h"
#include "engine/image/ImageEncoder.h"
#include "engine/image/Material.h"
#include "engine/platform/PlatformFileDialogs.h"
#include "engine/platform/ScriptedFileDialogs.h"
#include "engine/widgets/ColorPicker.h"
#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/JoyColorWheel.h"
#include "engine/widgets/Panels.h"
#include "lookdev_ui/panels/ColorChooserAsyncAction.h"
#include "model/SubjectActor.h"
#include "render/tests/RenderTestStill.h"
#include "session/KelvoSubsystem.h"

namespace {

using kelvo::test::FPixel;
using kelvo::test::PixelAt;

// The material list over an imported model, and stills of it.
class LookdevContentTest : public kelvo::content::test::FStudioContentTest {
 protected:
  void SetUp() override {
    FStudioContentTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so without this check
    // the code below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    Player = UGameplayStatics::GetPlayerController(Engine.GetWorld(), 0);
    Subject = Hub->GetCurrentSubject();
    ASSERT_NE(Subject, nullptr) << "the content's game mode places the subject";
    Model = FPaths::ConvertRelativePathToFull(kelvo::content::GetContentRoot() + "../examples/models/Vase/Vase.gltf");
    ASSERT_EQ(Subject->ImportScene(Model, false), Model);
    const FBox Bounds = Subject->GetWorldBounds();
    const FVector Centre = (Bounds.Min + Bounds.Max) * 0.5;
    const double Size = (Bounds.Max - Bounds.Min).Size();
    // Stands 2.5 bounding-box diagonals back along X with zero rotation, which looks down +X at
    // the centre: a diagonal of 40 puts the pawn 100 units away.
    UGameplayStatics::GetPlayerPawn(Engine.GetWorld(), 0)
        ->SetActorLocationAndRotation(Centre - FVector(2.5 * Size, 0, 0), FRotator(0, 0, 0));
    List = CreateWidget<UWBP_MaterialManager>(Player);
    ASSERT_NE(List, nullptr);
    List->AddToViewport();
  }
  FPixel RenderMiddle(const FString& Name) {
    FRenderJob Job = kelvo::test::StillJob(Dir, Name, false);
    Job.Settings.ModelFile = Model;
    // Must be cleared before the jobs start. Left true by an earlier render, it would end the wait
    // at once and the image would be read too soon.
    bFinished = false;
    Hub->RenderJobs({Job});
    TickUntil(bFinished);
    EXPECT_TRUE(bFinished) << "the render never finished";
    const TOptional<FDecodedImage> Image = kelvo::test::ReadImage(*Job.OutputFile);
    EXPECT_TRUE(Image.has_value());
    // The EXPECT above does not stop the test, so a missing image yields a default pixel here
    // instead of reading an empty optional.
    return Image ? PixelAt(*Image, 16, 12) : FPixel{};
  }
  std::vector<UModelMatInst*> Rows() const {
    std::vector<UModelMatInst*> Out;
    for (UWidget* Child : List->MatBox->GetAllChildren()) Out.push_back(Cast<UModelMatInst>(Child));
    return Out;
  }
  static FLinearColor BaseColor(const UMaterialInstanceDynamic* M) {
    FLinearColor C;
    M->GetVectorParameterValue("BaseColor", C);
    return C;
  }

  FTempDir Dir;
  APlayerController* Player = nullptr;
  ASubjectActor* Subject = nullptr;
  FString Model;
  UWBP_MaterialManager* List = nullptr;
};

TEST_F(LookdevContentTest, AnEditedBaseColourShowsInTheRenderAndTheListResetBringsItBack) {
  List->ConstructSetting();
  // The row pointers are used again after the second ConstructSetting, so the test depends on
  // these widgets outliving that call.
  const auto Built = Rows();
  ASSERT_EQ(Built.size(), 2u) << "one row per material of the vase";
  EXPECT_EQ(List->MaterialTitle->GetText().ToString(), "Vase");
  const FPixel Before = RenderMiddle("before");

  std::vector<FLinearColor> Imported;
  FColorPickerWindow& Picker = FColorPickerWindow::Get();
  for (UModelMatInst* Row : Built) {
    // Read before the edit, because the picker's colour ends up in this same dynamic instance and
    // the imported value could not be read from it afterwards.
    Imported.push_back(BaseColor(Row->GetMatInstDynamic()));
    Row->NativeOnMouseButtonDown(FGeometry(), FPointerEvent());
    UMaterialEdit* Edit = List->MaterialEdit;
    ASSERT_EQ(Edit->GetActiveMatInst(), Row->GetMatInstDynamic());
    Edit->ColorPickBase->Click();
    Picker.ChangeColor(FLinearColor(0, 0, 1, 1));
    Picker.PressOk();
    EXPECT_EQ(BaseColor(Row->GetMatInstDynamic()), FLinearColor(0, 0, 1, 1));
  }
  List->ConstructSetting();  // back to the list: the last row is marked too
  for (UModelMatInst* Row : Built) EXPECT_TRUE(Row->GetIsMatDiffFromDefault());
  EXPECT_EQ(List->GetDiffMaterialCount(), 2);

  const FPixel Blue = RenderMiddle("blue");
  // The margin of ten steps keeps a nearly grey pixel from passing as blue.
  EXPECT_GT(Blue.B, Blue.R + 10) << "the model turned blue";
  EXPECT_LT(Blue.R + 10, Before.R);

  // The two resets are told apart by the count: the row's own button takes it from 2 to 1, and the
  // list's global button clears the remaining one.
  Built[0]->MaterialReset->Click();
  EXPECT_EQ(BaseColor(Built[0]->GetMatInstDynamic()), Imported[0]) << "the imported value is back";
  EXPECT_EQ(List->GetDiffMaterialCount(), 1);
  List->MaterialResetGlobal->Click();
  EXPECT_EQ(BaseColor(Built[1]->GetMatInstDynamic()), Imported[1]);
  EXPECT_EQ(List->GetDiffMaterialCount(), 0);
  const FPixel After = RenderMiddle("after");
  // The three channel differences are summed, so being off by 2 in each still passes (2 + 2 + 2 =
  // 6) while a leftover tint does not.
  EXPECT_LE(std::abs(After.R - Before.R) + std::abs(After.G - Before.G) + std::abs(After.B - Before.B), 6);
}

TEST_F(LookdevContentTest, APickedImageReplacesATextureInTheRenderAndTheResetsBringItBack) {
  FScriptedFileDialogs Script;
  // Declared after Script so that it is destroyed first; the backend in use never refers to a dead
  // script.
  const FScopedFileDialogBackend UseScript(Script);
  std::vector<uint8> Green;
  // Sixteen opaque green pixels of four bytes make the 64 bytes that a 4 by 4 RGBA8 image needs.
  for (int32 Pixel = 0; Pixel < 16; ++Pixel) Green.insert(Green.end(), {0, 255, 0, 255});
  const TOptional<std::vector<uint8>> Png = FImageEncoder::EncodePNG({4, 4, EPngPixelLayout::RGBA8, Green});
  ASSERT_TRUE(Png.has_value());
  const FString Picked = Dir / "green.png";
  ASSERT_TRUE(FFileHelper::SaveArrayToFile(*Png, Picked));
  const auto BaseMap = [](UModelMatInst* Row) {
    UTexture* Map = nullptr;
    Row->GetMatInstDynamic()->GetTextureParameterValue("BaseColorMap", Map);
    return Map;
  };

  List->ConstructSetting();
  const FPixel Before = RenderMiddle("before-map");
  UMaterialEdit* Edit = List->MaterialEdit;
  std::vector<std::pair<UModelMatInst*, UTexture*>> Mapped;
  for (UModelMatInst* Row : Rows()) {
    Row->NativeOnMouseButtonDown(FGeometry(), FPointerEvent());
    // Read after the click, since the flag belongs to the shared editor and describes the row it
    // shows now. Materials without an active base map are skipped.
    if (!Edit->bBaseMapActive) continue;
    UTexture* Imported = BaseMap(Row);
    ASSERT_NE(Imported, nullptr);
    // Queued before the click, because the button opens the file dialog and the script has to have
    // its answer ready by then.
    Script.QueueAnswer({Picked});
    Edit->MapButtonBase->Click();
    ASSERT_NE(BaseMap(Row), Imported) << "the picked image is the material's base map";
    EXPECT_EQ(Edit->BaseMapReset->GetVisibility(), ESlateVisibility::Visible);
    // The editor's own reset, then the image once more for the render.
    Edit->BaseMapReset->Click();
    EXPECT_EQ(BaseMap(Row), Imported);
    EXPECT_EQ(Edit->BaseMapReset->GetVisibility(), ESlateVisibility::Collapsed);
    Script.QueueAnswer({Picked});
    Edit->MapButtonBase->Click();
    Mapped.emplace_back(Row, Imported);
  }
  ASSERT_FALSE(Mapped.empty()) << "the vase's glaze has a base colour map";
  // Each mapped material asked for a file twice, once before and once after the editor's reset;
  // the reset itself must open no dialog. One mapped material therefore gives 2 requests.
  EXPECT_EQ(Script.GetRequests().size(), 2 * Mapped.size());
  List->ConstructSetting();
  for (const auto& [Row, Imported] : Mapped) EXPECT_TRUE(Row->GetIsMatDiffFromDefault());

  const FPixel Picture = RenderMiddle("green-map");
  EXPECT_GT(Picture.G, Picture.R + 10) << "the model shows the picked image";
  EXPECT_GT(Picture.G, Picture.B + 10);

  // The list's reset brings the imported texture back.
  for (const auto& [Row, Imported] : Mapped) {
    Row->MaterialReset->Click();
    EXPECT_EQ(BaseMap(Row), Imported);
  }
  EXPECT_EQ(List->GetDiffMaterialCount(), 0);
  const FPixel After = RenderMiddle("after-map");
  EXPECT_LE(std::abs(After.R - Before.R) + std::abs(After.G - Before.G) + std::abs(After.B - Before.B), 6);
}

TEST_F(LookdevContentTest, TheControllersColourChooserReportsTheWheel) {
  auto* PC = Cast<AKelvoPC>(Player);
  ASSERT_NE(PC, nullptr);
  auto* Action = UColorChooserAsyncAction::ColorChooser(FLinearColor(1, 0, 0, 1), PC, nullptr);
  FLinearColor Committed;
  // Bound before Activate so that no commit can be missed. The lambda writes to the local by
  // reference.
  Action->ColorCommitted.AddLambda([&](FLinearColor C) { Committed = C; });
  Action->Activate();
  UWBP_ColorChooser* Chooser = nullptr;
  // The action does not hand out its widget, so the chooser is looked up among the widgets on the
  // viewport; the last match wins.
  for (UObject* Shown : Engine.GetWorld()->GetGameInstance()->GetGameViewportClient()->GetViewportWidgets())
    if (auto* C = Cast<UWBP_ColorChooser>(Shown)) Chooser = C;
  ASSERT_NE(Chooser, nullptr);
  EXPECT_EQ(Chooser->JoyColorWheel->GetCurrentColor(), FLinearColor(1, 0, 0, 1));
  Chooser->JoyColorWheel->PickColor(FLinearColor(0, 1, 0, 1));
  Cast<UButton>(Chooser->GetWidgetFromName("OkButton"))->Click();
  EXPECT_EQ(Committed, FLinearColor(0, 1, 0, 1));
  EXPECT_FALSE(Chooser->IsInViewport());
}

}  // namespace
