/*
 * Drives the material editor widget against a real dynamic material instance and checks both sides
 * after each edit: the parameter value the material holds, and the editor's difference flags,
 * counter and reset buttons. Opening a material records its values as the defaults, and later
 * edits through spin boxes, the colour picker or the image dialog are compared with those. Tests
 * reach the widgets through pointers to members, so one loop can cover a table of parameters. The
 * colour picker window is shared by the tests, and the fixture's image opener hands out whatever
 * texture a test puts in its Next field.
 */
#include <random>

#include "engine/widgets/ColorPicker.h"
#include "lookdev_ui/materials/tests/MaterialTestFixture.h"

namespace kelvo::lookdev::test {
namespace {

class MaterialEditTest : public FMaterialTest {
 protected:
  // EXPECT is used here because the fatal ASSERT form only compiles in functions that return void.
  // InitFromMatInst also makes the editor active, so tests can call DestructSetting without a
  // ConstructSetting before it.
  UTestMaterialEdit* Open(UMaterialInstanceDynamic* Material) {
    auto* Edit = CreateWidget<UTestMaterialEdit>(Player);
    EXPECT_NE(Edit, nullptr);
    Edit->InitFromMatInst(Material, Subject);
    return Edit;
  }
  // The start value -999 is none of the values the tests expect, so a lookup that writes nothing
  // fails the comparison instead of passing by accident. Vector uses -1 in all four components for
  // the same purpose.
  static float Scalar(const UMaterialInstanceDynamic* M, const char* Name) {
    float V = -999.0f;
    M->GetScalarParameterValue(Name, V);
    return V;
  }
  static FLinearColor Vector(const UMaterialInstanceDynamic* M, const char* Name) {
    FLinearColor V(-1, -1, -1, -1);
    M->GetVectorParameterValue(Name, V);
    return V;
  }
  static UTexture* Texture(const UMaterialInstanceDynamic* M, const char* Name) {
    UTexture* T = nullptr;
    M->GetTextureParameterValue(Name, T);
    return T;
  }
  // Groups and rows are shown as SelfHitTestInvisible, which lets their children take the mouse.
  // Reset buttons have to take clicks themselves, so tests compare those with Visible and not
  // through this helper.
  static bool Shown(const UWidget* W) { return W->GetVisibility() == ESlateVisibility::SelfHitTestInvisible; }
  static bool Collapsed(const UWidget* W) { return W->GetVisibility() == ESlateVisibility::Collapsed; }
};

TEST_F(MaterialEditTest, VisibilityFollowsWhatTheMaterialHas) {
  // Each case switches off or swaps one feature of the default specification, so a wrong
  // visibility points at that feature. The glossiness case also changes which parameter the
  // roughness row edits, not just its label.
  struct {
    const char* Case;
    FMaterialSpec Spec;
    const char* RoughLabel;
    FName RoughName;
    bool bGgxShown;
    bool bUvShown;
  } Cases[] = {
      {"metallic-roughness", {}, "Roughness", "RoughnessFactor", true, true},
      {"specular-glossiness", {.bGlossiness = true}, "Glossiness", "GlossinessFactor", true, true},
      {"no GGX parameters", {.bGgx = false}, "Roughness", "RoughnessFactor", false, true},
      {"no UV transform", {.bUv = false}, "Roughness", "RoughnessFactor", true, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Case);
    UMaterialInstanceDynamic* Material = MakeMaterial(C.Spec);
    UTestMaterialEdit* Edit = Open(Material);
    EXPECT_EQ(Edit->MatNameText->GetText().ToString(), Material->GetName());
    EXPECT_EQ(Edit->RoughnessText->GetText().ToString(), C.RoughLabel);
    EXPECT_EQ(Edit->RoughScaleParamName, C.RoughName);
    EXPECT_EQ(Shown(Edit->GgxParam), C.bGgxShown);
    EXPECT_EQ(Shown(Edit->GgxName), C.bGgxShown);
    EXPECT_EQ(Shown(Edit->Spacer3), C.bGgxShown);
    EXPECT_EQ(Shown(Edit->UvParam), C.bUvShown);
    // Without the UV row the last shown group loses its spacer.
    EXPECT_EQ(Collapsed(Edit->Spacer7), !C.bUvShown);
    EXPECT_TRUE(Shown(Edit->BaseColorParam) && Shown(Edit->Spacer1));
    // The button for the whole material is Hidden and so keeps its place in the layout, while the
    // reset buttons of single rows are Collapsed and take no space. Tests must not swap the two
    // states.
    EXPECT_EQ(Edit->MaterialReset->GetVisibility(), ESlateVisibility::Hidden);
    for (UButton* Reset : {Edit->BaseColorReset, Edit->UvColorReset, Edit->BaseMapReset}) EXPECT_TRUE(Collapsed(Reset));
    // A collapsed group leaves its rows alone.
    if (C.bGgxShown) {
      EXPECT_TRUE(Collapsed(Edit->RoughScaleReset));
    }
    // Reading the material must not count as editing it: right after opening, the current values
    // are the defaults.
    EXPECT_EQ(Edit->NumDiffParams, 0);
    EXPECT_TRUE(Edit->GetIsActiveSetting());
    EXPECT_EQ(Edit->GetBaseColorTexture(), Texture(Material, "BaseColorMap"));
    Edit->MarkAsGarbage();
  }
}

TEST_F(MaterialEditTest, AMaterialWithoutTexturesOrWithOtherTextureKindsHidesTheMapRows) {
  UMaterialInstanceDynamic* Material = MakeMaterial({.bTextures = false});
  // The cube map has to be in place before the editor opens, because opening is when the map rows
  // are decided. The normal scale is a parameter of its own, so its row stays although the map row
  // goes.
  Material->SetTextureParameterValue("NormalMap", NewObject<UTextureCube>());
  UTestMaterialEdit* Edit = Open(Material);
  EXPECT_FALSE(Edit->bNormMapActive) << "a cube map is no 2D texture";
  EXPECT_TRUE(Collapsed(Edit->BoxMapNorm));
  EXPECT_TRUE(Shown(Edit->ScaleBoxNormal));
  EXPECT_EQ(Edit->GetBaseColorTexture(), nullptr);
  Edit->MarkAsGarbage();
}

TEST_F(MaterialEditTest, OpeningWritesNothingAndReopeningReadsNothing) {
  UMaterialInstanceDynamic* Material = MakeMaterial();
  UTestMaterialEdit* Edit = Open(Material);
  EXPECT_EQ(Material->GetOverrides().Scalars.Num(), 0u) << "spin boxes get their values before their handlers";
  // This edit makes a second read detectable. If InitFromMatInst read the instance again, 2 would
  // become the new default and the difference flag would drop, and the imported value 1 would be
  // lost to any later reset.
  Edit->SpinNormalScale->SetValue(2.0f);
  Edit->InitFromMatInst(Material, Subject);
  EXPECT_TRUE(Edit->bNormScaleDiff) << "the same instance is not read again";
  EXPECT_FLOAT_EQ(Edit->GetActiveMatDefaults().DefaultNormalScale, 1.0f);

  // A null subject clears the active material but leaves the editor active, so the two states have
  // to be checked separately.
  Edit->InitFromMatInst(Material, nullptr);
  EXPECT_EQ(Edit->GetActiveMatInst(), nullptr);
  EXPECT_TRUE(Edit->GetIsActiveSetting()) << "a null subject changes nothing else";
  Edit->MarkAsGarbage();
}

TEST_F(MaterialEditTest, ResetMaterialHelperForgetsTheDefaultsOnlyWhileInactive) {
  UMaterialInstanceDynamic* Material = MakeMaterial();
  UTestMaterialEdit* Edit = Open(Material);
  // The edit leaves 2 in the material while the recorded default is still 1, which shows later
  // whether the defaults were kept or read anew.
  Edit->SpinNormalScale->SetValue(2.0f);
  Edit->ResetMaterialHelper(Material, Subject);
  EXPECT_EQ(Edit->GetActiveMatInst(), Material) << "active: nothing happens";
  // The helper takes effect only once the editor is inactive, so the same call is made on both
  // sides of this line. Forgetting the instance is what lets the next InitFromMatInst read the
  // material again.
  Edit->DestructSetting();
  Edit->ResetMaterialHelper(Material, Subject);
  EXPECT_EQ(Edit->GetActiveMatInst(), nullptr);
  Edit->InitFromMatInst(Material, Subject);
  EXPECT_FLOAT_EQ(Edit->GetActiveMatDefaults().DefaultNormalScale, 2.0f)
      << "the values after the reset are the defaults";
  Edit->MarkAsGarbage();
}

TEST_F(MaterialEditTest, ScalarSpinBoxesEditAndResetTheirParameters) {
  // The defaults in this table repeat the values the fixture gives its material. A change there
  // must be made here too, or the resets appear to restore the wrong number.
  struct {
    const char* Param;
    USpinBox* UMaterialEdit::*Spin;
    UButton* UMaterialEdit::*Reset;
    float Default;
  } Rows[] = {
      {"MetallicFactor", &UMaterialEdit::SpinMetOrGlossScale, &UMaterialEdit::MetOrGlossScaleReset, 0.25f},
      {"RoughnessFactor", &UMaterialEdit::SpinRoughScale, &UMaterialEdit::RoughScaleReset, 0.5f},
      {"NormalScale", &UMaterialEdit::SpinNormalScale, &UMaterialEdit::NormalScaleReset, 1.0f},
      {"OcclusionStrength", &UMaterialEdit::SpinOccScale, &UMaterialEdit::OccScaleReset, 0.75f},
      {"AlphaCutoff", &UMaterialEdit::SpinOpacityCutoff, &UMaterialEdit::OpacityScaleReset, 0.3f},
      {"IOR", &UMaterialEdit::SpinRefractionIndex, &UMaterialEdit::RefractionIndexReset, 1.5f},
  };
  UMaterialInstanceDynamic* Material = MakeMaterial();
  UTestMaterialEdit* Edit = Open(Material);
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Param);
    USpinBox* Spin = Edit->*Row.Spin;
    UButton* Reset = Edit->*Row.Reset;
    // For MetallicFactor this writes 0.25 + 0.125 = 0.375. The counter must then be exactly 1,
    // which also proves that the row before left nothing behind, as all rows share one editor.
    Spin->SetValue(Row.Default + 0.125f);
    EXPECT_FLOAT_EQ(Scalar(Material, Row.Param), Row.Default + 0.125f);
    EXPECT_EQ(Reset->GetVisibility(), ESlateVisibility::Visible);
    EXPECT_EQ(Edit->NumDiffParams, 1);
    EXPECT_EQ(Edit->MaterialReset->GetVisibility(), ESlateVisibility::Visible);
    // One float step away still differs; exactly the default does not.
    Spin->SetValue(std::nextafter(Row.Default, 10.0f));
    EXPECT_EQ(Reset->GetVisibility(), ESlateVisibility::Visible);
    // Going back to the default by hand must have the same effect as a reset. The comparison is
    // exact, with no tolerance, so the neighbouring float above still counted as a difference.
    Spin->SetValue(Row.Default);
    EXPECT_TRUE(Collapsed(Reset));
    EXPECT_EQ(Edit->NumDiffParams, 0);
    EXPECT_EQ(Edit->MaterialReset->GetVisibility(), ESlateVisibility::Hidden);

    // Makes a difference again so that the reset button has a handler to run. For IOR the value
    // goes to 4.5 and the click has to bring back 1.5.
    Spin->SetValue(Row.Default * 3);
    Reset->Click();
    EXPECT_FLOAT_EQ(Scalar(Material, Row.Param), Row.Default);
    EXPECT_TRUE(Collapsed(Reset));
    // The click handler is bound only while the parameter differs, so a reset has to unbind itself
    // even though it is running from that very click.
    EXPECT_FALSE(Reset->OnClicked.IsBound());
  }
}

TEST_F(MaterialEditTest, AResetOutsideTheSpinBoxRangeStillRestoresTheDefault) {
  UMaterialInstanceDynamic* Material = MakeMaterial();
  UTestMaterialEdit* Edit = Open(Material);
  Edit->SpinRefractionIndex->SetValue(2.0f);
  // The default 1.5 now lies below the smallest value the box accepts. A reset that took its
  // result from the box would end at 1.8 and leave the parameter marked as different, so the
  // material must get the default directly.
  Edit->SpinRefractionIndex->SetMinValue(1.8f);
  Edit->RefractionIndexReset->Click();
  EXPECT_FLOAT_EQ(Scalar(Material, "IOR"), 1.5f);
  EXPECT_FALSE(Edit->bRefractionIndexDiff);
  EXPECT_EQ(Edit->NumDiffParams, 0);
}

TEST_F(MaterialEditTest, AMissingSpinBoxOrResetButtonIsSkipped) {
  // The names must be set before Open, since the widgets are bound while the editor is created.
  // The null check below confirms that the omission worked, otherwise the test would prove
  // nothing.
  UTestMaterialEdit::Omitted() = {"SpinNormalScale", "NormalScaleReset", "BaseColorReset"};
  UMaterialInstanceDynamic* Material = MakeMaterial();
  UTestMaterialEdit* Edit = Open(Material);
  ASSERT_EQ(Edit->SpinNormalScale, nullptr);
  FColorPickerWindow& Picker = FColorPickerWindow::Get();
  Edit->ColorPickBase->Click();
  Picker.ChangeColor(FLinearColor(0, 0, 1, 1));
  Picker.PressOk();
  EXPECT_EQ(Vector(Material, "BaseColor"), FLinearColor(0, 0, 1, 1));
  // The base colour has no reset button here, yet its difference must still be counted. The count
  // is what brings up the reset for the whole material, the one way left to undo the edit.
  EXPECT_EQ(Edit->NumDiffParams, 1);
  Edit->UvColorReset->Click();  // not bound: nothing
  Edit->MaterialReset->Click();
  EXPECT_EQ(Vector(Material, "BaseColor"), FLinearColor(0.8f, 0.1f, 0.1f, 1));
  EXPECT_EQ(Edit->NumDiffParams, 0);
}

TEST_F(MaterialEditTest, ColoursArePickedInTheEnginePickerAndReset) {
  struct {
    const char* Param;
    UButton* UMaterialEdit::*Swatch;
    UButton* UMaterialEdit::*Reset;
  } Rows[] = {{"BaseColor", &UMaterialEdit::ColorPickBase, &UMaterialEdit::BaseColorReset},
              {"EmissiveColor", &UMaterialEdit::ColorPickEmiss, &UMaterialEdit::EmissColorReset},
              {"SpecularColor", &UMaterialEdit::ColorPickSpec, &UMaterialEdit::SpecColorReset}};
  UMaterialInstanceDynamic* Material = MakeMaterial();
  UTestMaterialEdit* Edit = Open(Material);
  FColorPickerWindow& Picker = FColorPickerWindow::Get();
  // The alpha of 0.8 is deliberate: the picker is opened with alpha enabled, and the value must
  // reach both the material and the swatch unchanged.
  const FLinearColor Chosen(0.2f, 0.4f, 0.6f, 0.8f);
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Param);
    const FLinearColor Before = Vector(Material, Row.Param);
    (Edit->*Row.Swatch)->Click();
    ASSERT_TRUE(Picker.IsOpen());
    EXPECT_EQ(Picker.GetParentWidget(), Edit);
    EXPECT_TRUE(Picker.GetArgs()->bUseAlpha);
    // The picker has to start from the material's present colour, because that is also the colour
    // a cancel must bring back.
    EXPECT_EQ(Picker.GetArgs()->InitialColorOverride, Before);
    Picker.ChangeColor(Chosen);
    EXPECT_EQ(Vector(Material, Row.Param), Chosen) << "the model previews the colour while the picker is open";
    EXPECT_EQ(Edit->NumDiffParams, 1);
    Picker.Cancel();
    EXPECT_EQ(Vector(Material, Row.Param), Before) << "cancelling puts the colour back";
    EXPECT_EQ(Edit->NumDiffParams, 0);
    EXPECT_TRUE(Collapsed(Edit->*Row.Reset));

    // A picker closed by another one puts its colour back too.
    (Edit->*Row.Swatch)->Click();
    // Leaves a previewed colour unconfirmed. The next click on the swatch opens a new picker,
    // which closes this one as if it had been cancelled.
    Picker.ChangeColor(Chosen);
    (Edit->*Row.Swatch)->Click();
    EXPECT_EQ(Vector(Material, Row.Param), Before) << "a picker closed without OK keeps nothing";
    // Two changes before OK show that the last one is kept and that previews in between do not add
    // to the difference count.
    Picker.ChangeColor(FLinearColor(0.9f, 0.9f, 0.1f, 1));
    Picker.ChangeColor(Chosen);
    Picker.PressOk();
    EXPECT_EQ(Vector(Material, Row.Param), Chosen);
    EXPECT_EQ(Cast<UImage>((Edit->*Row.Swatch)->GetContent())->GetColorAndOpacity(), Chosen);
    EXPECT_EQ((Edit->*Row.Reset)->GetVisibility(), ESlateVisibility::Visible);
    (Edit->*Row.Reset)->Click();
    EXPECT_EQ(Vector(Material, Row.Param), Before);
    EXPECT_TRUE(Collapsed(Edit->*Row.Reset));
  }
  EXPECT_EQ(Edit->NumDiffParams, 0);
}

TEST_F(MaterialEditTest, ClosingTheEditorClosesOnlyItsOwnPicker) {
  UTestMaterialEdit* Edit = Open(MakeMaterial());
  FColorPickerWindow& Picker = FColorPickerWindow::Get();
  Edit->ColorPickBase->Click();
  Edit->DestructSetting();
  EXPECT_FALSE(Picker.IsOpen());

  Edit->ConstructSetting();
  // These arguments name no parent widget, so the picker does not belong to the editor. Closing
  // the editor must tell the two apart by their parent and not simply close whatever picker is
  // open.
  FColorPickerArgs Other;
  OpenColorPicker(Other);
  Edit->DestructSetting();
  EXPECT_TRUE(Picker.IsOpen()) << "somebody else's picker stays";
  // The window outlives this test, so it is closed here to keep it from showing up as open in the
  // next one.
  DestroyColorPicker();
}

TEST_F(MaterialEditTest, EachUvSpinBoxChangesItsOwnComponent) {
  // The four boxes share one vector parameter: R and G hold the translation in X and Y, then B
  // holds the repeat in Y and A the repeat in X. The last two are in the reverse of the usual
  // order, which makes them easy to swap.
  struct {
    USpinBox* UMaterialEdit::*Spin;
    float FLinearColor::*Component;
  } Rows[] = {{&UMaterialEdit::SpinTranslateX, &FLinearColor::R},
              {&UMaterialEdit::SpinTranslateY, &FLinearColor::G},
              {&UMaterialEdit::SpinRepeatY, &FLinearColor::B},
              {&UMaterialEdit::SpinRepeatX, &FLinearColor::A}};
  UMaterialInstanceDynamic* Material = MakeMaterial();
  UTestMaterialEdit* Edit = Open(Material);
  const FLinearColor Default(0, 0, 1, 1);
  for (const auto& Row : Rows) {
    (Edit->*Row.Spin)->SetValue(4.0f);
    // Only one component may move. For SpinRepeatX the expected vector is (0, 0, 1, 4), so an edit
    // that rebuilt the vector from wrong or stale boxes would show in the other three.
    FLinearColor Expected = Default;
    Expected.*Row.Component = 4.0f;
    EXPECT_EQ(Vector(Material, "UVTransform"), Expected);
    EXPECT_EQ(Edit->UvColorReset->GetVisibility(), ESlateVisibility::Visible);
    // One button resets the whole vector, and the box has to follow it. A box left at 4 would
    // write the old value back with the next edit of the transform.
    Edit->UvColorReset->Click();
    EXPECT_EQ(Vector(Material, "UVTransform"), Default);
    EXPECT_FLOAT_EQ((Edit->*Row.Spin)->GetValue(), Default.*Row.Component);
    EXPECT_TRUE(Collapsed(Edit->UvColorReset));
  }
}

TEST_F(MaterialEditTest, TexturesComeFromTheImageDialogAndReset) {
  struct {
    const char* Param;
    UButton* UMaterialEdit::*Map;
    UButton* UMaterialEdit::*Reset;
    UTextBlock* UMaterialEdit::*Name;
  } Rows[] = {
      {"BaseColorMap", &UMaterialEdit::MapButtonBase, &UMaterialEdit::BaseMapReset, &UMaterialEdit::MapNameTextColor},
      {"EmissiveMap", &UMaterialEdit::MapButtonEmiss, &UMaterialEdit::EmissMapReset, &UMaterialEdit::MapNameTextEmiss},
      {"MetallicRoughnessMap", &UMaterialEdit::MapButtonMet, &UMaterialEdit::MetMapReset,
       &UMaterialEdit::MapNameTextMet},
      {"SpecularMap", &UMaterialEdit::MapButtonSpec, &UMaterialEdit::SpecMapReset, &UMaterialEdit::MapNameTextSpec},
      {"NormalMap", &UMaterialEdit::MapButtonNorm, &UMaterialEdit::NormalMapReset, &UMaterialEdit::MapNameTextNormal},
      {"OcclusionMap", &UMaterialEdit::MapButtonOcc, &UMaterialEdit::OccMapReset, &UMaterialEdit::MapNameTextOcc},
  };
  UMaterialInstanceDynamic* Material = MakeMaterial();
  UTestMaterialEdit* Edit = Open(Material);
  UTexture2D* Chosen = MakeTexture("Chosen");
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Param);
    UTexture* Before = Texture(Material, Row.Param);
    // An opener with no texture to give stands for a dialog the user cancelled. The material, the
    // row and the count must all stay as they were.
    Opener->Next = nullptr;
    (Edit->*Row.Map)->Click();
    EXPECT_EQ(Texture(Material, Row.Param), Before) << "a cancelled dialog changes nothing";
    EXPECT_TRUE(Collapsed(Edit->*Row.Reset));
    Opener->Next = Chosen;
    (Edit->*Row.Map)->Click();
    EXPECT_EQ(Texture(Material, Row.Param), Chosen);
    EXPECT_EQ((Edit->*Row.Name)->GetText().ToString(), "Chosen");
    EXPECT_EQ((Edit->*Row.Reset)->GetVisibility(), ESlateVisibility::Visible);
    (Edit->*Row.Map)->Click();  // the same texture again: nothing new
    // The third click chose the texture that is already set, so the count stays at 1. Counting
    // clicks instead of state changes would give 2 here and leave 1 behind after the reset.
    EXPECT_EQ(Edit->NumDiffParams, 1);
    (Edit->*Row.Reset)->Click();
    EXPECT_EQ(Texture(Material, Row.Param), Before);
    EXPECT_TRUE(Collapsed(Edit->*Row.Reset));
    EXPECT_EQ(Edit->NumDiffParams, 0);
  }
  // The getter must follow a reset as well, not keep the texture that was chosen in between.
  EXPECT_EQ(Edit->GetBaseColorTexture(), Texture(Material, "BaseColorMap"));
}

TEST_F(MaterialEditTest, DifferencesStayConsistentThroughAnyEditsAndResets) {
  UMaterialInstanceDynamic* Material = MakeMaterial();
  UTestMaterialEdit* Edit = Open(Material);
  UTexture2D* Other = MakeTexture("Other");
  Opener->Next = Other;
  // Ties together the difference flag, the reset button and an edit of one parameter, so that the
  // loop below can check the same rule for scalars, colours, the transform and maps.
  struct FParam {
    bool UMaterialEdit::*Diff;
    UButton* UMaterialEdit::*Reset;
    std::function<void(UTestMaterialEdit&, int)> Edit;
  };
  auto Spin = [](USpinBox* UMaterialEdit::*S) {
    // The remainder of a negative odd number is -1, which still counts as true, so the sign of V
    // does not matter. The value 0.5 is the roughness default, so for that row an even V edits its
    // way back to no difference.
    return [S](UTestMaterialEdit& E, int V) { (E.*S)->SetValue(V % 2 ? 9.0f : 0.5f); };
  };
  auto Pick = [](UButton* UMaterialEdit::*B) {
    return [B](UTestMaterialEdit& E, int V) {
      (E.*B)->Click();
      FColorPickerWindow::Get().ChangeColor(V % 2 ? FLinearColor(0, 1, 0, 1) : FLinearColor(0.5f, 0.5f, 0.5f, 1));
      FColorPickerWindow::Get().PressOk();
    };
  };
  // The opener gives the same texture each time, so the number is ignored. The first click makes a
  // difference and repeated clicks must not count again until a reset.
  auto Map = [](UButton* UMaterialEdit::*B) { return [B](UTestMaterialEdit& E, int) { (E.*B)->Click(); }; };
  // The sum of these flags is compared with the editor's total count, so a parameter that the
  // steps can change must be listed here. The maps left out are never edited and contribute 0.
  const std::vector<FParam> Params = {
      {&UMaterialEdit::bMetOrGlossScaleDiff, &UMaterialEdit::MetOrGlossScaleReset,
       Spin(&UMaterialEdit::SpinMetOrGlossScale)},
      {&UMaterialEdit::bRoughScaleDiff, &UMaterialEdit::RoughScaleReset, Spin(&UMaterialEdit::SpinRoughScale)},
      {&UMaterialEdit::bNormScaleDiff, &UMaterialEdit::NormalScaleReset, Spin(&UMaterialEdit::SpinNormalScale)},
      {&UMaterialEdit::bOccScaleDiff, &UMaterialEdit::OccScaleReset, Spin(&UMaterialEdit::SpinOccScale)},
      {&UMaterialEdit::bAlphaCutoffDiff, &UMaterialEdit::OpacityScaleReset, Spin(&UMaterialEdit::SpinOpacityCutoff)},
      {&UMaterialEdit::bRefractionIndexDiff, &UMaterialEdit::RefractionIndexReset,
       Spin(&UMaterialEdit::SpinRefractionIndex)},
      {&UMaterialEdit::bBaseColorDiff, &UMaterialEdit::BaseColorReset, Pick(&UMaterialEdit::ColorPickBase)},
      {&UMaterialEdit::bEmissColorDiff, &UMaterialEdit::EmissColorReset, Pick(&UMaterialEdit::ColorPickEmiss)},
      {&UMaterialEdit::bSpecColorDiff, &UMaterialEdit::SpecColorReset, Pick(&UMaterialEdit::ColorPickSpec)},
      {&UMaterialEdit::bUvColorDiff, &UMaterialEdit::UvColorReset, Spin(&UMaterialEdit::SpinRepeatX)},
      {&UMaterialEdit::bBaseMapDiff, &UMaterialEdit::BaseMapReset, Map(&UMaterialEdit::MapButtonBase)},
      {&UMaterialEdit::bNormMapDiff, &UMaterialEdit::NormalMapReset, Map(&UMaterialEdit::MapButtonNorm)},
  };
  // The fixed seed makes the sequence repeatable, so the step number in a failure message leads
  // back to the same state.
  std::mt19937 Random(20);
  for (int Step = 0; Step < 300; ++Step) {
    // With 12 parameters the choice runs from 0 to 24. The value 24 resets the whole material,
    // even values edit parameter Choice / 2 and odd ones click its reset: 6 edits the occlusion
    // scale and 7 resets it. A reset may hit a parameter that does not differ and must then do
    // nothing.
    const auto Choice = Random() % (Params.size() * 2 + 1);
    if (Choice == Params.size() * 2) {
      Edit->MaterialReset->Click();
    } else if (Choice % 2 == 0) {
      Params[Choice / 2].Edit(*Edit, static_cast<int>(Random()));
    } else {
      (Edit->*Params[Choice / 2].Reset)->Click();
    }
    // Recounts the flags from scratch after each step, since the editor keeps its counter by
    // adding and subtracting. One missed or doubled update would show here at the step that caused
    // it.
    int32 Set = 0;
    for (const FParam& P : Params) {
      const bool bDiff = Edit->*P.Diff;
      Set += bDiff ? 1 : 0;
      UButton* Reset = Edit->*P.Reset;
      ASSERT_EQ(Reset->GetVisibility() == ESlateVisibility::Visible, bDiff) << "step " << Step;
      ASSERT_EQ(Reset->OnClicked.IsBound(), bDiff) << "step " << Step;
    }
    ASSERT_EQ(Edit->NumDiffParams, Set) << "step " << Step;
    ASSERT_EQ(Edit->bAnyParamDiff, Set > 0);
    ASSERT_EQ(Edit->AnyParamDiffFromDefault(), Set > 0);
    ASSERT_EQ(Edit->MaterialReset->GetVisibility() == ESlateVisibility::Visible, Set > 0);
  }
}

TEST_F(MaterialEditTest, UpdateParamDiffNeverCountsBelowZero) {
  UTestMaterialEdit* Edit = Open(MakeMaterial());
  // The flag claims a difference that the counter never recorded. Clearing it would take the count
  // from 0 to -1 if the counter had no lower bound.
  bool bFlag = true;
  Edit->UpdateParamDiff(bFlag, false);
  EXPECT_FALSE(bFlag);
  EXPECT_EQ(Edit->NumDiffParams, 0);
  // Sets the flag of a map that the material is said not to have. AnyParamDiffFromDefault has to
  // look at both flags, so a stale difference cannot keep the material marked as changed.
  Edit->bNormMapActive = false;
  Edit->bNormMapDiff = true;
  EXPECT_FALSE(Edit->AnyParamDiffFromDefault()) << "a flag of an absent parameter does not count";
}

}  // namespace
}  // namespace kelvo::lookdev::test
