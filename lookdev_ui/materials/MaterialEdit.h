#pragma once
// UMaterialEdit: the material editor panel. It edits the sixteen known
// parameters of one dynamic material instance of the subject, shows only the
// ones the material has, and keeps which of them differ from the values the
// material had when the panel switched to it.

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Name.h"
#include "engine/object/WeakObjectPtr.h"
#include "lookdev_ui/panels/SettingsBase.h"
#include "session/materials/MaterialDefaults.h"

class AActor;
class UButton;
class UImage;
class USpinBox;
class UTextBlock;
class UTexture2D;
class UMaterialInstanceDynamic;

// One row of a parameter group, as the visibility pass sees it.
struct FParamData {
  UWidget* ParamBox = nullptr;
  UWidget* ParamResetButton = nullptr;
  bool bParamActive = false;
  bool bParamDiff = false;
};

class UMaterialEdit : public USettingsBase {
  KELVO_CLASS(UMaterialEdit, USettingsBase)

 public:
  UMaterialEdit();
  static void RegisterFunctions(UClass& Class);

  void InitFromMatInst(UMaterialInstanceDynamic* InMatInst, AActor* InSubjectActor);
  UTexture2D* GetBaseColorTexture() const;
  void ResetMaterialHelper(UMaterialInstanceDynamic* InMatInst, AActor* InSubjectActor);

  // Content helpers: write a default back into a material instance only.
  void ResetColorHelper(UMaterialInstanceDynamic* InMatInst, FName InParamName, FLinearColor InDefaultColor);
  // Skips a null instance, a parameter the instance lacks and a value already at the default. The
  // panel's cached value, spin box and difference flag are not touched, so this cannot replace
  // ScalarReset for the active material.
  void ResetScalarHelper(UMaterialInstanceDynamic* InMatInst, FName InParamName, float InDefaultScale);
  // Also leaves the instance alone when the default is null or the current value is not a
  // UTexture2D.
  void ResetTextureHelper(UMaterialInstanceDynamic* InMatInst, FName InParamName, UTexture2D* InDefaultTexture);

  // Differences from the defaults.
  void UpdateParamDiff(bool& bInParamDiff, bool bNewDiff);
  // Worked out from the flags, not read from NumDiffParams, and a difference counts only when its
  // parameter is active.
  bool AnyParamDiffFromDefault() const;

  // The instance is held weakly, so check the result for null before use.
  UMaterialInstanceDynamic* GetActiveMatInst() const;
  void ClearActiveMatInst();
  // Refers to the panel's own member; a caller that needs the values after the panel changes
  // material must take a copy.
  const FMaterialDefaults& GetActiveMatDefaults() const noexcept { return ActiveMatDefaults; }

  // ---- members, in the order the content sees them
  UTextBlock* MatNameText = nullptr;
  // UpdateParamDiff switches visibility and click handler together: both are on from the first
  // difference until the last one is gone.
  UButton* MaterialReset = nullptr;
  bool bAnyParamDiff = false;
  // Counts parameters, not edits: with a default of 0.5, moving roughness to 0.6 and then to 0.7
  // adds one.
  int32 NumDiffParams = 0;

  UWidget* BaseColorParam = nullptr;
  UWidget* BaseColorName = nullptr;
  UWidget* BoxColorBase = nullptr;
  UButton* ColorPickBase = nullptr;
  UButton* BaseColorReset = nullptr;
  FName BaseColorParamName;
  // The colour the panel last stored for the material. SetColor drops a new colour equal to it, so
  // code that writes the instance directly must update this too, or a later edit may be taken for
  // no change.
  FLinearColor BaseColorCached{1, 1, 1, 1};
  // While this is false, OnMaterialReset and AnyParamDiffFromDefault ignore the difference flag
  // below.
  bool bBaseColorActive = false;
  // After an edit, change this through UpdateDiffState or ClearDiffState; setting it directly
  // leaves the count and the reset buttons behind.
  bool bBaseColorDiff = false;

  UWidget* BoxMapBase = nullptr;
  UButton* MapButtonBase = nullptr;
  UButton* BaseMapReset = nullptr;
  // A new texture takes over the brush size already set here, so the layout decides how large the
  // preview is.
  UImage* MapImageColor = nullptr;
  UTextBlock* MapNameTextColor = nullptr;
  FName BaseMapParamName;
  // Compared by pointer: two texture objects with the same pixels still count as different.
  UTexture2D* BaseMapCached = nullptr;
  bool bBaseMapActive = false;
  bool bBaseMapDiff = false;

  UWidget* EmissiveName = nullptr;
  UWidget* EmissiveParam = nullptr;
  UWidget* BoxColorEmiss = nullptr;
  UButton* ColorPickEmiss = nullptr;
  UButton* EmissColorReset = nullptr;
  FName EmissColorParamName;
  FLinearColor EmissColorCached{1, 1, 1, 1};
  bool bEmissColorActive = false;
  bool bEmissColorDiff = false;

  UWidget* BoxMapEmiss = nullptr;
  UButton* MapButtonEmiss = nullptr;
  UButton* EmissMapReset = nullptr;
  UImage* MapImageEmiss = nullptr;
  UTextBlock* MapNameTextEmiss = nullptr;
  FName EmissMapParamName;
  UTexture2D* EmissMapCached = nullptr;
  bool bEmissMapActive = false;
  bool bEmissMapDiff = false;

  UWidget* GgxName = nullptr;
  UWidget* GgxParam = nullptr;
  UWidget* ScaleBoxMetOrGloss = nullptr;
  UTextBlock* MetallicText = nullptr;
  // May be null; a reset then still restores the default through UpdateScalarParam.
  USpinBox* SpinMetOrGlossScale = nullptr;
  UButton* MetOrGlossScaleReset = nullptr;
  FName MetOrGlossParamName;
  bool bMetOrGlossScaleActive = false;
  bool bMetOrGlossScaleDiff = false;
  // Compared exactly, with no tolerance, so even the smallest step of the spin box is an edit.
  float MetOrGlossScaleCached = 0;

  UWidget* ScaleBoxRough = nullptr;
  UTextBlock* RoughnessText = nullptr;
  USpinBox* SpinRoughScale = nullptr;
  UButton* RoughScaleReset = nullptr;
  FName RoughScaleParamName;
  bool bRoughScaleActive = false;
  bool bRoughScaleDiff = false;
  float RoughScaleCached = 0;

  UTextBlock* MapNameTextMet = nullptr;
  UWidget* BoxMapMet = nullptr;
  UButton* MapButtonMet = nullptr;
  UButton* MetMapReset = nullptr;
  UImage* MapImageMet = nullptr;
  FName MetMapParamName;
  UTexture2D* MetMapCached = nullptr;
  bool bMetMapActive = false;
  bool bMetMapDiff = false;

  UWidget* SpecParam = nullptr;
  UWidget* SpecName = nullptr;
  UWidget* BoxColorSpec = nullptr;
  UButton* ColorPickSpec = nullptr;
  UButton* SpecColorReset = nullptr;
  FName SpecColorParamName;
  FLinearColor SpecColorCached{1, 1, 1, 1};
  bool bSpecColorActive = false;
  bool bSpecColorDiff = false;

  UTextBlock* MapNameTextSpec = nullptr;
  UWidget* BoxMapSpec = nullptr;
  UButton* MapButtonSpec = nullptr;
  UButton* SpecMapReset = nullptr;
  UImage* MapImageSpec = nullptr;
  FName SpecMapParamName;
  UTexture2D* SpecMapCached = nullptr;
  bool bSpecMapActive = false;
  bool bSpecMapDiff = false;

  UWidget* NormalName = nullptr;
  UWidget* NormalParam = nullptr;
  UWidget* ScaleBoxNormal = nullptr;
  USpinBox* SpinNormalScale = nullptr;
  UButton* NormalScaleReset = nullptr;
  FName NormalScaleParamName;
  float NormScaleCached = 0;
  bool bNormScaleActive = false;
  bool bNormScaleDiff = false;

  UWidget* BoxMapNorm = nullptr;
  UButton* MapButtonNorm = nullptr;
  UButton* NormalMapReset = nullptr;
  UImage* MapImageNormal = nullptr;
  UTextBlock* MapNameTextNormal = nullptr;
  FName NormalMapParamName;
  UTexture2D* NormalMapCached = nullptr;
  bool bNormMapActive = false;
  bool bNormMapDiff = false;

  UWidget* OccName = nullptr;
  UWidget* OccParam = nullptr;
  UWidget* ScaleBoxOcc = nullptr;
  UWidget* OccScaleText = nullptr;
  USpinBox* SpinOccScale = nullptr;
  UButton* OccScaleReset = nullptr;
  FName OccScaleParamName;
  float OccScaleCached = 0;
  bool bOccScaleActive = false;
  bool bOccScaleDiff = false;

  UWidget* BoxMapOcc = nullptr;
  UButton* MapButtonOcc = nullptr;
  UButton* OccMapReset = nullptr;
  UImage* MapImageOcc = nullptr;
  UTextBlock* MapNameTextOcc = nullptr;
  FName OccMapParamName;
  UTexture2D* OccMapCached = nullptr;
  bool bOccMapActive = false;
  bool bOccMapDiff = false;

  UWidget* OpacRefracParams = nullptr;
  UWidget* OpacityName = nullptr;
  UWidget* OpacityParam = nullptr;
  USpinBox* SpinOpacityCutoff = nullptr;
  UButton* OpacityScaleReset = nullptr;
  FName AlphaCutoffScaleParamName;
  float AlphaCutoffCached = 0;
  bool bAlphaCutoffActive = false;
  bool bAlphaCutoffDiff = false;

  UWidget* RefractionParam = nullptr;
  USpinBox* SpinRefractionIndex = nullptr;
  UButton* RefractionIndexReset = nullptr;
  FName RefractionIndexParamName;
  float RefractionIndexCached = 0;
  bool bRefractionIndexActive = false;
  bool bRefractionIndexDiff = false;

  UWidget* UvParam = nullptr;
  // The four UV spin boxes edit one component each of a single colour parameter: translate X is R,
  // translate Y is G, repeat Y is B and repeat X is A.
  USpinBox* SpinTranslateX = nullptr;
  USpinBox* SpinTranslateY = nullptr;
  USpinBox* SpinRepeatY = nullptr;
  USpinBox* SpinRepeatX = nullptr;
  UButton* UvColorReset = nullptr;
  FName UvColorParamName;
  // Holds the whole transform, so a change from one spin box starts from this value and keeps the
  // other three components.
  FLinearColor UvColorCached{1, 1, 1, 1};
  bool bUvActive = false;
  // One flag for four components: it is set when at least one of them differs from the default.
  bool bUvColorDiff = false;

  UWidget* Spacer1 = nullptr;
  UWidget* Spacer2 = nullptr;
  UWidget* Spacer3 = nullptr;
  UWidget* Spacer4 = nullptr;
  UWidget* Spacer5 = nullptr;
  UWidget* Spacer6 = nullptr;
  UWidget* Spacer7 = nullptr;

 protected:
  void BindWidgets() override;
  void ConstructActiveSetting_Implementation() override;
  void DestructActiveSetting_Implementation() override;

  // ---- handlers (bound while the panel is active)
  void SetBaseColor(FLinearColor NewColor);
  void SetEmissColor(FLinearColor NewColor);
  void SetSpecColor(FLinearColor NewColor);
  // Takes the whole transform; the spin box handlers reach it through UvComponentChanged.
  void SetUvColor(FLinearColor NewColor);

  void OnMetOrGlossScaleChanged(float InVal);
  void OnRoughScaleChanged(float InVal);
  void OnNormalScaleChanged(float InVal);
  void OnOccScaleChanged(float InVal);
  void OnAlphaCutoffChanged(float InVal);
  void OnRefractionIndexChanged(float InVal);
  void OnMetOrGlossScaleReset();
  void OnRoughScaleReset();
  void OnNormalScaleReset();
  void OnOccScaleReset();
  void OnAlphaCutoffReset();
  void OnRefractionIndexReset();

  void OnBaseColorClick();
  void OnEmissColorClick();
  void OnSpecColorClick();
  void OnBaseColorReset();
  void OnEmissColorReset();
  void OnSpecColorReset();

  // The map handlers pass a null texture, which makes UpdateTextureParam ask the subsystem for
  // one.
  void OnMapBaseChange();
  void OnMapEmissChange();
  void OnMapMetChange();
  void OnMapSpecChange();
  void OnMapNormChange();
  void OnMapOccChange();
  void OnBaseMapReset();
  void OnEmissMapReset();
  void OnMetMapReset();
  void OnSpecMapReset();
  void OnNormMapReset();
  void OnOccMapReset();

  void OnTranslateXChanged(float InVal);
  void OnTranslateYChanged(float InVal);
  void OnRepeatYChanged(float InVal);
  void OnRepeatXChanged(float InVal);
  void OnUvColorReset();

  // Named by string in UpdateParamDiff, so a rename has to be made there as well.
  void OnMaterialReset();

 private:
  friend struct FMaterialEditTables;
  // The handlers, bound typed: a function of this panel, held weakly.
  using FClickHandler = void (UMaterialEdit::*)();
  using FValueHandler = void (UMaterialEdit::*)(float);
  // Handler, alone, is what this panel has bound to Event afterwards (nothing
  // when not bBind).
  template <class Event, class Handler>
  void Rebind(Event& InEvent, Handler InHandler, bool bBind) {
    InEvent.RemoveAll(this);
    if (bBind && InHandler) InEvent.AddUObject(this, InHandler);
  }

  // Every parameter of one kind, described once so that reading, binding and
  // resetting walk the same table.
  struct FParamState;
  // A row is a short-lived view: its Cached refers to the panel's member, so assigning to it
  // updates the panel.
  struct FScalarRow;
  struct FColorRow;
  struct FTextureRow;
  // Num is the count, not a parameter. OnMaterialReset casts the integers from 0 up to it, so the
  // entries must stay contiguous from zero. Six scalars, four colours and six textures make up the
  // sixteen parameters.
  enum class EScalar : uint8 { MetOrGloss, Rough, Normal, Occ, AlphaCutoff, Refraction, Num };
  // Uv shares the colour path for edits but has its own reset, because its spin boxes must follow
  // the restored value.
  enum class EColor : uint8 { Base, Emiss, Spec, Uv, Num };
  enum class ETexture : uint8 { Base, Emiss, Met, Spec, Normal, Occ, Num };
  FScalarRow Scalar(EScalar Which);
  FColorRow Color(EColor Which);
  FTextureRow Texture(ETexture Which);
  // The scalars, the colours with the UV transform, then the textures.
  std::vector<FParamState> AllParams();

  void ReadParamsFromMatInst();
  void ReadScalarParams();
  bool ReadScalarParam(const FName& ParamName, float& Cached, bool& bActive, bool& bDiff, float& Default);
  bool ReadColorParam(const FName& ParamName, FLinearColor& Cached, bool& bActive, bool& bDiff, FLinearColor& Default);
  bool ReadTextureParam(UTextBlock* NameText, UImage* Preview, const FName& ParamName, UTexture2D*& Cached,
                        bool& bActive, bool& bDiff, UTexture2D*& Default);
  void UpdateParamVisibility();

  void BindMaterialReset(bool bBind);
  void BindScalar(EScalar Which, bool bBind);
  void BindColor(EColor Which, bool bBind);
  void BindTexture(ETexture Which, bool bBind);
  void BindUv(bool bBind);
  void BindAll(bool bBind);

  void UpdateScalarParam(EScalar Which, float NewValue);
  void UpdateColorParam(EColor Which, const FLinearColor& NewColor, UImage* Swatch);
  void UpdateTextureParam(ETexture Which, UTexture2D* NewTexture);
  void ScalarChanged(EScalar Which, float InVal);
  void ScalarReset(EScalar Which);
  void SetColor(EColor Which, const FLinearColor& NewColor);
  void ColorClick(EColor Which);
  void ColorReset(EColor Which);
  void TextureReset(ETexture Which);
  void UvComponentChanged(int32 Component, float InVal);
  // Shows or hides a reset button with its handler, as the difference state says.
  void ShowResetButton(UButton* Button, FClickHandler Handler, bool bShow);
  // A parameter's difference from its default is now bNowDiffers: its reset
  // button and the count follow when that is a change.
  void UpdateDiffState(const FParamState& Param, bool bNowDiffers);
  // A reset that found the default in place: the button goes, and the
  // difference if it was still recorded.
  void ClearDiffState(const FParamState& Param);
  // The reset button listens while the panel is bound and the parameter differs.
  void BindResetButton(const FParamState& Param, bool bBind);
  UImage* SwatchOf(UButton* ColorButton) const;

  // A reimport may take the instance away while the panel holds it.
  TWeakObjectPtr<UMaterialInstanceDynamic> ActiveMatInst;
  // Edits do not write here. The UV reset compares with these values and restores them, so they
  // must belong to the same material as ActiveMatInst.
  FMaterialDefaults ActiveMatDefaults;
};
