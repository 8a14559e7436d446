// The material editor's handlers: edits go straight into the active material
// instance and keep each parameter's difference from its default.

#include "engine/framework/GameInstance.h"
#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "engine/widgets/ColorPicker.h"
#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "lookdev_ui/materials/MaterialEdit.h"
#include "lookdev_ui/materials/MaterialEditRows.h"
#include "session/KelvoSubsystem.h"

namespace {

// Exact comparison: a NaN differs from nothing.
bool Differs(float A, float B) { return A < B || A > B; }
// One differing channel is enough: (1, 1, 1, 1) and (1, 1, 1, 0.5) differ through alpha alone. The
// UV transform is compared here too, so its four numbers count equally.
bool Differs(const FLinearColor& A, const FLinearColor& B) {
  return Differs(A.R, B.R) || Differs(A.G, B.G) || Differs(A.B, B.B) || Differs(A.A, B.A);
}

// The gamma the engine shows colours with.
constexpr float DisplayGamma = 2.2f;

}  // namespace

// Visibility and the click binding follow the same flag, so the two change together. Collapsed
// also gives up the button's space in the row, which Hidden would keep.
void UMaterialEdit::ShowResetButton(UButton* Button, FClickHandler Handler, bool bShow) {
  // The content should supply every reset button; a missing one is skipped.
  if (!Button) return;
  Button->SetVisibility(bShow ? ESlateVisibility::Visible : ESlateVisibility::Collapsed);
  Rebind(Button->OnClicked, Handler, bShow);
}

// Acts only when the state flips. While a value is dragged from one non-default number to another,
// the button is not rebound and UpdateParamDiff is not called again, so one parameter is reported
// once per change of state.
void UMaterialEdit::UpdateDiffState(const FParamState& Param, bool bNowDiffers) {
  if (Param.bDiff == bNowDiffers) return;
  ShowResetButton(Param.Reset, Param.ResetHandler, bNowDiffers);
  UpdateParamDiff(Param.bDiff, bNowDiffers);
}

// For a parameter already at its default, where the update path has nothing to write. The button
// is hidden whatever the flag says, but UpdateParamDiff runs only if a difference was recorded, so
// none is taken back twice.
void UMaterialEdit::ClearDiffState(const FParamState& Param) {
  ShowResetButton(Param.Reset, Param.ResetHandler, false);
  if (Param.bDiff) UpdateParamDiff(Param.bDiff, false);
}

// ---------------------------------------------------------------- scalars

void UMaterialEdit::UpdateScalarParam(EScalar Which, float NewValue) {
  // With no live material the call ends before the cache is touched, so the cached value never
  // runs ahead of what was written to an instance.
  UMaterialInstanceDynamic* Instance = ActiveMatInst.Get();
  if (!Instance) return;
  // The row is a local copy, but its Cached, bDiff and Default are references: assigning through
  // it changes the editor's own members.
  FScalarRow Row = Scalar(Which);
  Row.Cached = NewValue;
  Instance->SetScalarParameterValue(Row.ParamName, NewValue);
  UpdateDiffState(Row.State(), Differs(NewValue, Row.Default));
}

// Stops events that carry the value already held: with 0.5 cached, 0.5 ends here and 0.6 goes on
// to the material. A NaN ends here too, since it never compares as different.
void UMaterialEdit::ScalarChanged(EScalar Which, float InVal) {
  if (!Differs(InVal, Scalar(Which).Cached)) return;
  UpdateScalarParam(Which, InVal);
}

// Sets the spin box first and then looks at the cache again. If the box's change event has already
// brought the default in through ScalarChanged, the last test finds no difference and the material
// is not written twice.
void UMaterialEdit::ScalarReset(EScalar Which) {
  const FScalarRow Row = Scalar(Which);
  if (Row.Spin) Row.Spin->SetValue(Row.Default);
  // The spin box clamps to its range, and is absent in some layouts: the
  // default is restored either way.
  if (Differs(Scalar(Which).Cached, Row.Default)) UpdateScalarParam(Which, Row.Default);
}

// The change and reset events do not say which parameter they belong to, so each row has its own
// handler that adds the enum value and leaves the work to the shared method.
void UMaterialEdit::OnMetOrGlossScaleChanged(float InVal) { ScalarChanged(EScalar::MetOrGloss, InVal); }
void UMaterialEdit::OnRoughScaleChanged(float InVal) { ScalarChanged(EScalar::Rough, InVal); }
void UMaterialEdit::OnNormalScaleChanged(float InVal) { ScalarChanged(EScalar::Normal, InVal); }
void UMaterialEdit::OnOccScaleChanged(float InVal) { ScalarChanged(EScalar::Occ, InVal); }
void UMaterialEdit::OnAlphaCutoffChanged(float InVal) { ScalarChanged(EScalar::AlphaCutoff, InVal); }
void UMaterialEdit::OnRefractionIndexChanged(float InVal) { ScalarChanged(EScalar::Refraction, InVal); }
void UMaterialEdit::OnMetOrGlossScaleReset() { ScalarReset(EScalar::MetOrGloss); }
void UMaterialEdit::OnRoughScaleReset() { ScalarReset(EScalar::Rough); }
void UMaterialEdit::OnNormalScaleReset() { ScalarReset(EScalar::Normal); }
void UMaterialEdit::OnOccScaleReset() { ScalarReset(EScalar::Occ); }
void UMaterialEdit::OnAlphaCutoffReset() { ScalarReset(EScalar::AlphaCutoff); }
void UMaterialEdit::OnRefractionIndexReset() { ScalarReset(EScalar::Refraction); }

// ---------------------------------------------------------------- colours and UV

void UMaterialEdit::UpdateColorParam(EColor Which, const FLinearColor& NewColor, UImage* Swatch) {
  UMaterialInstanceDynamic* Instance = ActiveMatInst.Get();
  if (!Instance) return;
  // As with scalars, the row's references write through to the editor's members, so the swatch and
  // the difference test below see the new colour.
  FColorRow Row = Color(Which);
  Row.Cached = NewColor;
  Instance->SetVectorParameterValue(Row.ParamName, NewColor);
  // The UV transform has no swatch button, so a null swatch is a normal case here.
  if (Swatch) Swatch->SetColorAndOpacity(Row.Cached);
  UpdateDiffState(Row.State(), Differs(NewColor, Row.Default));
}

void UMaterialEdit::SetColor(EColor Which, const FLinearColor& NewColor) {
  const FColorRow Row = Color(Which);
  // Ends repeated commits of the same colour, and also lets the picker's restore callbacks run one
  // after another: the second finds the colour already back and does nothing.
  if (!Differs(NewColor, Row.Cached)) return;
  UpdateColorParam(Which, NewColor, SwatchOf(Row.Button));
}

void UMaterialEdit::SetBaseColor(FLinearColor NewColor) { SetColor(EColor::Base, NewColor); }
void UMaterialEdit::SetEmissColor(FLinearColor NewColor) { SetColor(EColor::Emiss, NewColor); }
void UMaterialEdit::SetSpecColor(FLinearColor NewColor) { SetColor(EColor::Spec, NewColor); }
void UMaterialEdit::SetUvColor(FLinearColor NewColor) { SetColor(EColor::Uv, NewColor); }

// Opens a picker that edits the parameter live. Its callbacks go through SetColor, so the cache,
// swatch, material and reset button stay in step during the drag.
void UMaterialEdit::ColorClick(EColor Which) {
  FColorPickerArgs Args;
  // A modal window would block the viewport and the rest of the panel while the colour is being
  // judged.
  Args.bIsModal = false;
  Args.ParentWidget = this;
  Args.bUseAlpha = true;
  // Every change shows on the model while the picker is open: the user judges
  // the colour in the scene, not in the picker's swatch.
  Args.bOnlyRefreshOnMouseUp = false;
  Args.bOnlyRefreshOnOk = false;
  Args.bExpandAdvancedSection = true;
  Args.bOpenAsMenu = false;
  Args.DisplayGamma = [] { return DisplayGamma; };
  // Copied by value before the picker can change anything. Color(Which).Cached moves with every
  // live change, so reading it at close time would give the last dragged colour and not the
  // starting one.
  const FLinearColor Before = Color(Which).Cached;
  Args.InitialColorOverride = Before;
  // The window may outlive the panel: the callbacks hold it weakly.
  Args.OnColorCommitted.BindWeakLambda(this, [this, Which](FLinearColor Chosen) { SetColor(Which, Chosen); });
  // Cancel, or a close that is not OK (another picker, the panel closing), puts
  // the colour back; OK commits its colour after the close.
  Args.OnColorPickerCancelled.BindWeakLambda(this, [this, Which](FLinearColor Restored) { SetColor(Which, Restored); });
  Args.OnColorPickerWindowClosed.BindWeakLambda(this, [this, Which, Before] {
    // The material may have gone while the picker was open; then there is nothing to put back.
    if (ActiveMatInst.IsValid()) SetColor(Which, Before);
  });
  OpenColorPicker(Args);
}

// A differing colour takes the full update path, where matching the default also hides the button.
// One that already matches would be stopped by SetColor, so the button and flag are cleared
// directly.
void UMaterialEdit::ColorReset(EColor Which) {
  FColorRow Row = Color(Which);
  if (Differs(Row.Cached, Row.Default)) {
    SetColor(Which, Row.Default);
    return;
  }
  ClearDiffState(Row.State());
}

void UMaterialEdit::OnBaseColorClick() { ColorClick(EColor::Base); }
void UMaterialEdit::OnEmissColorClick() { ColorClick(EColor::Emiss); }
void UMaterialEdit::OnSpecColorClick() { ColorClick(EColor::Spec); }
void UMaterialEdit::OnBaseColorReset() { ColorReset(EColor::Base); }
void UMaterialEdit::OnEmissColorReset() { ColorReset(EColor::Emiss); }
void UMaterialEdit::OnSpecColorReset() { ColorReset(EColor::Spec); }

// The UV transform travels as one colour, so a single spin box edit copies the cached four,
// replaces one and sends them together. From (0.25, 0, 2, 3), component 3 set to 4 gives (0.25, 0,
// 2, 4). Component must be 0 to 3; it indexes the array unchecked.
void UMaterialEdit::UvComponentChanged(int32 Component, float InVal) {
  FLinearColor Uv = UvColorCached;
  float* Components[] = {&Uv.R, &Uv.G, &Uv.B, &Uv.A};
  *Components[Component] = InVal;
  SetUvColor(Uv);
}

void UMaterialEdit::OnTranslateXChanged(float InVal) { UvComponentChanged(0, InVal); }
void UMaterialEdit::OnTranslateYChanged(float InVal) { UvComponentChanged(1, InVal); }
// Repeat is stored Y before X: Y in B (2) and X in A (3). OnUvColorReset reads them back in the
// same order, so the two must change together.
void UMaterialEdit::OnRepeatYChanged(float InVal) { UvComponentChanged(2, InVal); }
void UMaterialEdit::OnRepeatXChanged(float InVal) { UvComponentChanged(3, InVal); }

void UMaterialEdit::OnUvColorReset() {
  if (Differs(UvColorCached, ActiveMatDefaults.DefaultUvColor)) {
    // The transform is restored before the spin boxes are set. A change event from a box then
    // carries a value equal to the cached one and stops in SetColor, instead of mixing one default
    // component with three old ones.
    SetUvColor(ActiveMatDefaults.DefaultUvColor);
    if (SpinTranslateX) SpinTranslateX->SetValue(UvColorCached.R);
    if (SpinTranslateY) SpinTranslateY->SetValue(UvColorCached.G);
    if (SpinRepeatX) SpinRepeatX->SetValue(UvColorCached.A);
    if (SpinRepeatY) SpinRepeatY->SetValue(UvColorCached.B);
    return;
  }
  ClearDiffState(Color(EColor::Uv).State());
}

// ---------------------------------------------------------------- textures

void UMaterialEdit::UpdateTextureParam(ETexture Which, UTexture2D* NewTexture) {
  UMaterialInstanceDynamic* Instance = ActiveMatInst.Get();
  if (!Instance) return;
  FTextureRow Row = Texture(Which);
  // A null texture means "let the user choose", which is how the map buttons call this method.
  // Resets pass a texture and skip the chooser.
  if (!NewTexture) {
    const UGameInstance* GameInstance = GetGameInstance();
    UKelvoSubsystem* Hub = GameInstance ? GameInstance->GetSubsystem<UKelvoSubsystem>() : nullptr;
    NewTexture = Hub ? Hub->OpenTexture(FString()) : nullptr;
    // Nothing new chosen: the material and the difference state stay as they are.
    if (!NewTexture || NewTexture == Row.Cached) return;
  }
  Row.Cached = NewTexture;
  Instance->SetTextureParameterValue(Row.ParamName, NewTexture);
  if (Row.NameText) Row.NameText->SetText(FText::FromString(NewTexture->GetName()));
  if (Row.Preview) {
    // The new brush takes the size of the old one, so a large texture does not stretch the row.
    // Fractions are cut: 64.7 becomes 64.
    const FVector2D Size = Row.Preview->GetBrush().ImageSize;
    Row.Preview->SetBrush(MakeBrushFromTexture(NewTexture, static_cast<int32>(Size.X), static_cast<int32>(Size.Y)));
  }
  // Without a default there is nothing to compare with or return to, so the new texture is applied
  // but the difference state is left alone.
  if (!Row.Default) return;
  UpdateDiffState(Row.State(), NewTexture != Row.Default);
}

void UMaterialEdit::TextureReset(ETexture Which) {
  FTextureRow Row = Texture(Which);
  // The null check matters beyond the comparison: passing a null default on to UpdateTextureParam
  // would open the chooser instead of resetting.
  if (Row.Default && Row.Default != Row.Cached) {
    UpdateTextureParam(Which, Row.Default);
    return;
  }
  ClearDiffState(Row.State());
}

void UMaterialEdit::OnMapBaseChange() { UpdateTextureParam(ETexture::Base, nullptr); }
void UMaterialEdit::OnMapEmissChange() { UpdateTextureParam(ETexture::Emiss, nullptr); }
void UMaterialEdit::OnMapMetChange() { UpdateTextureParam(ETexture::Met, nullptr); }
void UMaterialEdit::OnMapSpecChange() { UpdateTextureParam(ETexture::Spec, nullptr); }
void UMaterialEdit::OnMapNormChange() { UpdateTextureParam(ETexture::Normal, nullptr); }
void UMaterialEdit::OnMapOccChange() { UpdateTextureParam(ETexture::Occ, nullptr); }
void UMaterialEdit::OnBaseMapReset() { TextureReset(ETexture::Base); }
void UMaterialEdit::OnEmissMapReset() { TextureReset(ETexture::Emiss); }
void UMaterialEdit::OnMetMapReset() { TextureReset(ETexture::Met); }
void UMaterialEdit::OnSpecMapReset() { TextureReset(ETexture::Spec); }
void UMaterialEdit::OnNormMapReset() { TextureReset(ETexture::Normal); }
void UMaterialEdit::OnOccMapReset() { TextureReset(ETexture::Occ); }

// ---------------------------------------------------------------- reset all

void UMaterialEdit::OnMaterialReset() {
  // Rows that are absent or already at their default are skipped. The rest go through the
  // single-row resets, so widgets, cache, material and difference state are updated just as by a
  // click on each button.
  for (int32 i = 0; i < static_cast<int32>(EScalar::Num); ++i) {
    const FScalarRow Row = Scalar(static_cast<EScalar>(i));
    if (Row.bActive && Row.bDiff) ScalarReset(static_cast<EScalar>(i));
  }
  // The UV transform is left out of this list because ColorReset would not move its spin boxes;
  // OnUvColorReset below does.
  for (const EColor Which : {EColor::Base, EColor::Emiss, EColor::Spec}) {
    const FColorRow Row = Color(Which);
    if (Row.bActive && Row.bDiff) ColorReset(Which);
  }
  if (bUvActive && bUvColorDiff) OnUvColorReset();
  for (int32 i = 0; i < static_cast<int32>(ETexture::Num); ++i) {
    const FTextureRow Row = Texture(static_cast<ETexture>(i));
    if (Row.bActive && Row.bDiff) TextureReset(static_cast<ETexture>(i));
  }
}

// ---------------------------------------------------------------- content helpers

void UMaterialEdit::ResetColorHelper(UMaterialInstanceDynamic* InMatInst, FName InParamName,
                                     FLinearColor InDefaultColor) {
  // Works on the instance it is given and leaves the editor's cache and difference flags alone. A
  // parameter that cannot be read from the material is not written, and neither is one already at
  // the given value.
  FLinearColor Value;
  if (!InMatInst || !InMatInst->GetVectorParameterValue(InParamName, Value)) return;
  if (Differs(Value, InDefaultColor)) InMatInst->SetVectorParameterValue(InParamName, InDefaultColor);
}

void UMaterialEdit::ResetScalarHelper(UMaterialInstanceDynamic* InMatInst, FName InParamName, float InDefaultScale) {
  float Value = 0.0f;
  if (!InMatInst || !InMatInst->GetScalarParameterValue(InParamName, Value)) return;
  if (Differs(Value, InDefaultScale)) InMatInst->SetScalarParameterValue(InParamName, InDefaultScale);
}

void UMaterialEdit::ResetTextureHelper(UMaterialInstanceDynamic* InMatInst, FName InParamName,
                                       UTexture2D* InDefaultTexture) {
  UTexture* Value = nullptr;
  if (!InMatInst || !InDefaultTexture || !InMatInst->GetTextureParameterValue(InParamName, Value)) return;
  // A parameter that holds no texture, or one that is not a UTexture2D, is left as it is.
  if (!Cast<UTexture2D>(Value)) return;
  if (Value != InDefaultTexture) InMatInst->SetTextureParameterValue(InParamName, InDefaultTexture);
}
