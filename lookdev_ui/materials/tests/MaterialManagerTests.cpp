/*
 * Tests the material list together with the editor page it opens, starting from a fake subject
 * whose slots pair materials with stencil indices. SubjectChanged builds one row per dynamic
 * material, pressing a row opens the editor on its material, and leaving the editor or switching
 * rows reports the difference state back to the row. From those reports the list counts changed
 * rows and shows or hides its global reset button. Most tests therefore call SubjectChanged first
 * and fetch the rows afterwards.
 */
#include "lookdev_ui/materials/tests/MaterialTestFixture.h"

#include "engine/widgets/ColorPicker.h"

namespace kelvo::lookdev::test {
namespace {

class MaterialManagerTest : public FMaterialTest {
 protected:
  void SetUp() override {
    FMaterialTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before its objects are used.
    if (HasFatalFailure()) return;
    MeshA = MakeMaterial({}, "Leather");
    MeshB = MakeMaterial({}, "Steel");
    // Two components share the leather; a plain material gives no row.
    Subject->Slots = {{MeshA, 1}, {NewObject<UMaterial>(), 1}, {MeshB, 2}, {MeshA, 2}};
    List = CreateWidget<UTestMaterialManager>(Player);
    ASSERT_NE(List, nullptr);
    // The list creates its own editor. Tests use that instance, since it is the one that reports
    // back to the rows.
    Edit = Cast<UTestMaterialEdit>(List->MaterialEdit);
    ASSERT_NE(Edit, nullptr);
  }
  // Keeps the order of the children, which follows the subject's slots: index 0 is the leather and
  // index 1 the steel. A rebuild replaces the rows, so pointers fetched earlier must not be used
  // after it.
  std::vector<UModelMatInst*> Rows() const {
    std::vector<UModelMatInst*> Out;
    for (UWidget* Child : List->MatBox->GetAllChildren()) Out.push_back(Cast<UModelMatInst>(Child));
    return Out;
  }
  static FLinearColor Highlight(const UMaterialInstanceDynamic* M) {
    FLinearColor C(-1, -1, -1, -1);
    M->GetVectorParameterValue("HighlightColor", C);
    return C;
  }
  // Calls the handler directly with an empty geometry and event, so the rows need no layout or
  // real mouse position.
  void Click(UModelMatInst* Row) { Row->NativeOnMouseButtonDown(FGeometry(), FPointerEvent()); }

  UMaterialInstanceDynamic* MeshA = nullptr;
  UMaterialInstanceDynamic* MeshB = nullptr;
  UTestMaterialManager* List = nullptr;
  UTestMaterialEdit* Edit = nullptr;
};

TEST_F(MaterialManagerTest, RowsFollowTheSubjectsDynamicMaterials) {
  List->SubjectChanged(Subject);
  // Four slots give two rows: the leather appears twice and collects the stencil indices 1 and 2,
  // and the plain material is skipped.
  const auto Built = Rows();
  ASSERT_EQ(Built.size(), 2u);
  EXPECT_EQ(Built[0]->GetMatInstDynamic(), MeshA);
  EXPECT_EQ(Built[0]->GetStencilIndices(), (std::vector<int32>{1, 2}));
  EXPECT_EQ(Built[1]->GetStencilIndices(), (std::vector<int32>{2}));
  EXPECT_EQ(Built[0]->MatNameText->GetText().ToString(), "Leather");
  EXPECT_EQ(Built[0]->MatImage->GetToolTipText().ToString(), "Leather");
  EXPECT_NE(Built[0]->MatImage->GetBrush().GetResourceObject(), nullptr);
  EXPECT_EQ(List->MaterialTitle->GetText().ToString(), "Chair");
  EXPECT_EQ(List->GetLoadedFileName(), "/models/Chair.gltf");

  // The rows are compared by pointer, so this fails even if a rebuild produces rows that look the
  // same.
  Subject->FileName = "/models/CHAIR.gltf";
  List->SubjectChanged(Subject);
  EXPECT_EQ(Rows(), Built) << "the same file in other letter case rebuilds nothing";

  // A reimport of the same file brings new instances: the rows follow.
  UMaterialInstanceDynamic* Fresh = MakeMaterial({}, "Fresh");
  // The file name has not changed since the last call, so the list has to compare the material
  // instances as well to notice this.
  Subject->Slots = {{Fresh, 1}};
  List->SubjectChanged(Subject);
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0]->GetMatInstDynamic(), Fresh);

  Subject->FileName.clear();
  List->SubjectChanged(Subject);
  List->SubjectChanged(nullptr);
  EXPECT_EQ(Rows().size(), 1u) << "no file name: the rows stay";
}

TEST_F(MaterialManagerTest, ActivationShowsTheHubsSubjectAndListens) {
  // An actor in the world is not enough to fill the list: on activation the list asks the hub, and
  // the hub does not know this one.
  auto* Model = Engine.GetWorld()->SpawnActor<AFakeSubject>();
  (void)Model;
  List->ConstructSetting();
  EXPECT_TRUE(Rows().empty()) << "the hub has no subject here";
  EXPECT_EQ(List->Listening.back(), true);
  List->DestructSetting();
  EXPECT_EQ(List->Listening.back(), false);
}

TEST_F(MaterialManagerTest, HighlightingOneMaterialAtATime) {
  List->SubjectChanged(Subject);
  // Stopping with nothing highlighted must be harmless, as no material has been outlined yet.
  List->StopOutlineMaterial();
  EXPECT_FALSE(List->bActiveOutline);
  List->OutlineMaterial(MeshA);
  List->OutlineMaterial(MeshB);
  // Outlining the second material has to set the first one back to black, or both would stay lit
  // on the model.
  EXPECT_EQ(Highlight(MeshA), FLinearColor(0, 0, 0, 1));
  EXPECT_EQ(Highlight(MeshB), List->HighlightColor);
  EXPECT_FALSE(Rows()[0]->bSelected);
  EXPECT_TRUE(Rows()[1]->bSelected);
  EXPECT_EQ(Rows()[1]->MatNameText->GetColorAndOpacity().GetSpecifiedColor(), Rows()[1]->SelectedTintColor);
  // Pressing a row that is not the highlighted one still ends the highlight, so the edited
  // material is seen in its real colours.
  Click(Rows()[0]);
  EXPECT_FALSE(List->bActiveOutline) << "opening the editor ends the highlight";
}

TEST_F(MaterialManagerTest, AnEditMarksTheRowAndAResetBringsTheImportedValuesBack) {
  List->SubjectChanged(Subject);
  UModelMatInst* Leather = Rows()[0];
  Click(Leather);
  EXPECT_EQ(List->MatSwitcher->GetActiveWidget(), Edit);
  EXPECT_EQ(Edit->GetActiveMatInst(), MeshA);
  Edit->SpinNormalScale->SetValue(3.0f);
  List->ConstructSetting();  // back to the list page: the editor reports
  // The second call finds the list page already showing. It must not report the same difference
  // again, which would raise the count to 2.
  List->ConstructSetting();
  EXPECT_EQ(List->MatSwitcher->GetActiveWidgetIndex(), 0);
  EXPECT_TRUE(Leather->GetIsMatDiffFromDefault());
  EXPECT_EQ(Leather->MaterialReset->GetVisibility(), ESlateVisibility::Visible);
  EXPECT_EQ(List->GetDiffMaterialCount(), 1);
  EXPECT_EQ(List->MaterialResetGlobal->GetVisibility(), ESlateVisibility::Visible);

  // The row's own reset works while the editor page is closed, so the imported values must survive
  // the editor's closing.
  Leather->MaterialReset->Click();
  float Normal = 0;
  MeshA->GetScalarParameterValue("NormalScale", Normal);
  EXPECT_FLOAT_EQ(Normal, 1.0f) << "the imported value is back";
  EXPECT_FALSE(Leather->GetIsMatDiffFromDefault());
  EXPECT_TRUE(Leather->MaterialReset->GetVisibility() == ESlateVisibility::Collapsed);
  EXPECT_EQ(List->GetDiffMaterialCount(), 0);
  EXPECT_EQ(List->MaterialResetGlobal->GetVisibility(), ESlateVisibility::Hidden);
  // Opens the same instance again. The editor normally skips an instance it already holds, so the
  // reset must have made it forget this one, or the old difference would still show.
  Click(Leather);
  EXPECT_FALSE(Edit->bNormScaleDiff) << "the editor reads the material afresh";
}

TEST_F(MaterialManagerTest, ARowsImageShowsTheMaterialsColourAndFollowsAnEdit) {
  // An untextured material's swatch is its colour, not a white square.
  Subject->Slots = {{MeshA, 1}, {MakeMaterial({.bTextures = false}, "Plain"), 2}};
  List->SubjectChanged(Subject);
  const auto Built = Rows();
  ASSERT_EQ(Built.size(), 2u);
  const FLinearColor Red(0.8f, 0.1f, 0.1f, 1);
  for (UModelMatInst* Row : Built) EXPECT_EQ(Row->MatImage->GetColorAndOpacity(), Red);
  // With no texture in the brush only the tint is drawn, so the colour check above is what keeps
  // this swatch from being white.
  EXPECT_EQ(Built[1]->MatImage->GetBrush().GetResourceObject(), nullptr);

  Click(Built[1]);
  FColorPickerWindow& Picker = FColorPickerWindow::Get();
  Edit->ColorPickBase->Click();
  // The alpha of 0.25 goes to the material but must not reach the row's image, which would
  // otherwise turn nearly transparent in the list.
  Picker.ChangeColor(FLinearColor(0, 0.5f, 0.5f, 0.25f));
  Picker.PressOk();
  List->ConstructSetting();  // back to the list page
  EXPECT_EQ(Built[1]->MatImage->GetColorAndOpacity(), FLinearColor(0, 0.5f, 0.5f, 1)) << "opaque, the new colour";
  EXPECT_EQ(Built[0]->MatImage->GetColorAndOpacity(), Red);
}

TEST_F(MaterialManagerTest, SwitchingRowsReportsToThePreviousRowAndCountsRows) {
  List->SubjectChanged(Subject);
  UModelMatInst* Leather = Rows()[0];
  UModelMatInst* Steel = Rows()[1];
  for (int Round = 0; Round < 3; ++Round) {
    Click(Leather);
    // Gives 0.1, 1.1 and 2.1 in the three rounds, none of them the default 0.75, so the leather
    // differs each time.
    Edit->SpinOccScale->SetValue(0.1f + static_cast<float>(Round));
    // Switches rows without going back to the list. The report has to reach the leather before the
    // steel becomes the active row, or the wrong row would be marked.
    Click(Steel);
    EXPECT_TRUE(Leather->GetIsMatDiffFromDefault());
    EXPECT_FALSE(Steel->GetIsMatDiffFromDefault());
    List->ConstructSetting();
  }
  EXPECT_EQ(List->GetDiffMaterialCount(), 1) << "one row differs, however often the editor closed";

  Click(Steel);
  Edit->SpinOccScale->SetValue(0.2f);
  List->ConstructSetting();
  EXPECT_EQ(List->GetDiffMaterialCount(), 2);
  // Resets both rows at once, including the leather, which is not the material the editor had open
  // last.
  List->MaterialResetGlobal->Click();
  EXPECT_EQ(List->GetDiffMaterialCount(), 0);
  EXPECT_FALSE(Leather->GetIsMatDiffFromDefault() || Steel->GetIsMatDiffFromDefault());
  float Occ = 0;
  MeshB->GetScalarParameterValue("OcclusionStrength", Occ);
  EXPECT_FLOAT_EQ(Occ, 0.75f);
}

TEST_F(MaterialManagerTest, TheDifferenceCountNeverGoesBelowZero) {
  List->UpdateDiffMaterials(false);
  EXPECT_EQ(List->GetDiffMaterialCount(), 0);
  // Collapsed serves as a marker: the list itself uses Hidden and Visible for this button, so any
  // write to it would be noticed.
  List->MaterialResetGlobal->SetVisibility(ESlateVisibility::Collapsed);
  List->UpdateDiffMaterials(false);
  EXPECT_EQ(List->MaterialResetGlobal->GetVisibility(), ESlateVisibility::Collapsed) << "untouched at 0";
  List->UpdateDiffMaterials(true);
  EXPECT_EQ(List->GetDiffMaterialCount(), 1);
  EXPECT_EQ(List->MaterialResetGlobal->GetVisibility(), ESlateVisibility::Visible);
  // No rows exist in this test, so the count of 1 has no row behind it. The reset must still bring
  // it to 0 and not rely on rows reporting back.
  List->ResetAllMaterialsToDefault();
  EXPECT_EQ(List->GetDiffMaterialCount(), 0);
  EXPECT_EQ(List->MaterialResetGlobal->GetVisibility(), ESlateVisibility::Hidden);
}

TEST_F(MaterialManagerTest, RebuildingForgetsTheActiveRow) {
  List->SubjectChanged(Subject);
  Click(Rows()[0]);
  EXPECT_NE(List->ActiveModelMatInst.Get(), nullptr);
  // A new file name forces a rebuild although the materials are the same, so the row that was
  // active is replaced.
  Subject->FileName = "/models/Table.fbx";
  List->SubjectChanged(Subject);
  EXPECT_EQ(List->ActiveModelMatInst.Get(), nullptr);
  EXPECT_EQ(List->MaterialTitle->GetText().ToString(), "Table");
  // A report that arrives after the rebuild has no row to go to. It must be dropped, since
  // counting it would show a global reset with no changed row.
  List->UpdateDifferentState(true);
  EXPECT_EQ(List->GetDiffMaterialCount(), 0);
}

TEST_F(MaterialManagerTest, RowsAnswerTheMouse) {
  List->SubjectChanged(Subject);
  UModelMatInst* Row = Rows()[1];
  // The double click is tested before the press, because the press switches to the editor page and
  // the index could no longer show whether the double click had done so.
  EXPECT_TRUE(Row->NativeOnMouseButtonDoubleClick(FGeometry(), FPointerEvent()).IsEventHandled());
  EXPECT_EQ(List->MatSwitcher->GetActiveWidgetIndex(), 0) << "a double click opens nothing by itself";
  Row->NativeOnMouseEnter(FGeometry(), FPointerEvent());
  EXPECT_EQ(Row->MatNameText->GetColorAndOpacity().GetSpecifiedColor(), Row->HoveredTextColor);
  Row->NativeOnMouseLeave(FPointerEvent());
  EXPECT_EQ(Row->MatNameText->GetColorAndOpacity().GetSpecifiedColor(), Row->NormalTextColor);
  EXPECT_TRUE(Row->NativeOnMouseButtonDown(FGeometry(), FPointerEvent()).IsEventHandled());
  EXPECT_EQ(List->MatSwitcher->GetActiveWidget(), Edit);
}

}  // namespace
}  // namespace kelvo::lookdev::test
