#include "lookdev_ui/materials/MaterialEdit.h"

#include <cstddef>
#include <iterator>
#include <tuple>
#include <vector>

#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "engine/widgets/ColorPicker.h"
#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "lookdev_ui/materials/MaterialEditRows.h"
#include "lookdev_ui/materials/MaterialManager.h"
#include "lookdev_ui/materials/ModelMatInst.h"

// ---------------------------------------------------------------- tables

namespace {

// One descriptor per parameter: the material's parameter name, the panel's
// members for it and the handlers bound by name. The rows below are built from
// these, so a parameter is described in one place.
using UEdit = UMaterialEdit;
using FDefaults = FMaterialDefaults;

struct FScalarDesc {
  const char* ParamName;
  FName UEdit::*Name;
  float UEdit::*Cached;
  bool UEdit::*bActive;
  bool UEdit::*bDiff;
  float FDefaults::*Default;
  UWidget* UEdit::*Box;
  USpinBox* UEdit::*Spin;
  UButton* UEdit::*Reset;
  void (UEdit::*Changed)(float);
  void (UEdit::*ResetHandler)();
};

struct FColorDesc {
  const char* ParamName;
  FName UEdit::*Name;
  FLinearColor UEdit::*Cached;
  bool UEdit::*bActive;
  bool UEdit::*bDiff;
  FLinearColor FDefaults::*Default;
  UWidget* UEdit::*Box;
  UButton* UEdit::*Button;  // null for the UV transform, which has spin boxes
  UButton* UEdit::*Reset;
  void (UEdit::*ClickHandler)();  // null for the UV transform
  void (UEdit::*ResetHandler)();
};

struct FTextureDesc {
  const char* ParamName;
  FName UEdit::*Name;
  UTexture2D* UEdit::*Cached;
  bool UEdit::*bActive;
  bool UEdit::*bDiff;
  UTexture2D* FDefaults::*Default;
  UWidget* UEdit::*Box;
  UButton* UEdit::*MapButton;
  UButton* UEdit::*Reset;
  UImage* UEdit::*Preview;
  UTextBlock* UEdit::*NameText;
  void (UEdit::*ChangeHandler)();
  void (UEdit::*ResetHandler)();
};

}  // namespace

// The tables take the panel's handlers, which only the panel and its friends may name.
struct FMaterialEditTables {
  // In the order of EScalar, EColor and ETexture.
  static constexpr FScalarDesc ScalarParams[] = {
      {"MetallicFactor", &UEdit::MetOrGlossParamName, &UEdit::MetOrGlossScaleCached, &UEdit::bMetOrGlossScaleActive,
       &UEdit::bMetOrGlossScaleDiff, &FDefaults::DefaultMetOrGlossScale, &UEdit::ScaleBoxMetOrGloss,
       &UEdit::SpinMetOrGlossScale, &UEdit::MetOrGlossScaleReset, &UEdit::OnMetOrGlossScaleChanged,
       &UEdit::OnMetOrGlossScaleReset},
      {"RoughnessFactor", &UEdit::RoughScaleParamName, &UEdit::RoughScaleCached, &UEdit::bRoughScaleActive,
       &UEdit::bRoughScaleDiff, &FDefaults::DefaultRoughScale, &UEdit::ScaleBoxRough, &UEdit::SpinRoughScale,
       &UEdit::RoughScaleReset, &UEdit::OnRoughScaleChanged, &UEdit::OnRoughScaleReset},
      {"NormalScale", &UEdit::NormalScaleParamName, &UEdit::NormScaleCached, &UEdit::bNormScaleActive,
       &UEdit::bNormScaleDiff, &FDefaults::DefaultNormalScale, &UEdit::ScaleBoxNormal, &UEdit::SpinNormalScale,
       &UEdit::NormalScaleReset, &UEdit::OnNormalScaleChanged, &UEdit::OnNormalScaleReset},
      {"OcclusionStrength", &UEdit::OccScaleParamName, &UEdit::OccScaleCached, &UEdit::bOccScaleActive,
       &UEdit::bOccScaleDiff, &FDefaults::DefaultOccScale, &UEdit::ScaleBoxOcc, &UEdit::SpinOccScale,
       &UEdit::OccScaleReset, &UEdit::OnOccScaleChanged, &UEdit::OnOccScaleReset},
      {"AlphaCutoff", &UEdit::AlphaCutoffScaleParamName, &UEdit::AlphaCutoffCached, &UEdit::bAlphaCutoffActive,
       &UEdit::bAlphaCutoffDiff, &FDefaults::DefaultAlphaScale, &UEdit::OpacityParam, &UEdit::SpinOpacityCutoff,
       &UEdit::OpacityScaleReset, &UEdit::OnAlphaCutoffChanged, &UEdit::OnAlphaCutoffReset},
      {"IOR", &UEdit::RefractionIndexParamName, &UEdit::RefractionIndexCached, &UEdit::bRefractionIndexActive,
       &UEdit::bRefractionIndexDiff, &FDefaults::DefaultRefractionScale, &UEdit::RefractionParam,
       &UEdit::SpinRefractionIndex, &UEdit::RefractionIndexReset, &UEdit::OnRefractionIndexChanged,
       &UEdit::OnRefractionIndexReset},
  };

  static constexpr FColorDesc ColorParams[] = {
      {"BaseColor", &UEdit::BaseColorParamName, &UEdit::BaseColorCached, &UEdit::bBaseColorActive,
       &UEdit::bBaseColorDiff, &FDefaults::DefaultBaseColor, &UEdit::BoxColorBase, &UEdit::ColorPickBase,
       &UEdit::BaseColorReset, &UEdit::OnBaseColorClick, &UEdit::OnBaseColorReset},
      {"EmissiveColor", &UEdit::EmissColorParamName, &UEdit::EmissColorCached, &UEdit::bEmissColorActive,
       &UEdit::bEmissColorDiff, &FDefaults::DefaultEmissColor, &UEdit::BoxColorEmiss, &UEdit::ColorPickEmiss,
       &UEdit::EmissColorReset, &UEdit::OnEmissColorClick, &UEdit::OnEmissColorReset},
      {"SpecularColor", &UEdit::SpecColorParamName, &UEdit::SpecColorCached, &UEdit::bSpecColorActive,
       &UEdit::bSpecColorDiff, &FDefaults::DefaultSpecColor, &UEdit::BoxColorSpec, &UEdit::ColorPickSpec,
       &UEdit::SpecColorReset, &UEdit::OnSpecColorClick, &UEdit::OnSpecColorReset},
      {"UVTransform", &UEdit::UvColorParamName, &UEdit::UvColorCached, &UEdit::bUvActive, &UEdit::bUvColorDiff,
       &FDefaults::DefaultUvColor, &UEdit::UvParam, nullptr, &UEdit::UvColorReset, nullptr, &UEdit::OnUvColorReset},
  };

  static constexpr FTextureDesc TextureParams[] = {
      {"BaseColorMap", &UEdit::BaseMapParamName, &UEdit::BaseMapCached, &UEdit::bBaseMapActive, &UEdit::bBaseMapDiff,
       &FDefaults::DefaultBaseMap, &UEdit::BoxMapBase, &UEdit::MapButtonBase, &UEdit::BaseMapReset,
       &UEdit::MapImageColor, &UEdit::MapNameTextColor, &UEdit::OnMapBaseChange, &UEdit::OnBaseMapReset},
      {"EmissiveMap", &UEdit::EmissMapParamName, &UEdit::EmissMapCached, &UEdit::bEmissMapActive, &UEdit::bEmissMapDiff,
       &FDefaults::DefaultEmissMap, &UEdit::BoxMapEmiss, &UEdit::MapButtonEmiss, &UEdit::EmissMapReset,
       &UEdit::MapImageEmiss, &UEdit::MapNameTextEmiss, &UEdit::OnMapEmissChange, &UEdit::OnEmissMapReset},
      {"MetallicRoughnessMap", &UEdit::MetMapParamName, &UEdit::MetMapCached, &UEdit::bMetMapActive,
       &UEdit::bMetMapDiff, &FDefaults::DefaultMetMap, &UEdit::BoxMapMet, &UEdit::MapButtonMet, &UEdit::MetMapReset,
       &UEdit::MapImageMet, &UEdit::MapNameTextMet, &UEdit::OnMapMetChange, &UEdit::OnMetMapReset},
      {"SpecularMap", &UEdit::SpecMapParamName, &UEdit::SpecMapCached, &UEdit::bSpecMapActive, &UEdit::bSpecMapDiff,
       &FDefaults::DefaultSpecMap, &UEdit::BoxMapSpec, &UEdit::MapButtonSpec, &UEdit::SpecMapReset,
       &UEdit::MapImageSpec, &UEdit::MapNameTextSpec, &UEdit::OnMapSpecChange, &UEdit::OnSpecMapReset},
      {"NormalMap", &UEdit::NormalMapParamName, &UEdit::NormalMapCached, &UEdit::bNormMapActive, &UEdit::bNormMapDiff,
       &FDefaults::DefaultNormalMap, &UEdit::BoxMapNorm, &UEdit::MapButtonNorm, &UEdit::NormalMapReset,
       &UEdit::MapImageNormal, &UEdit::MapNameTextNormal, &UEdit::OnMapNormChange, &UEdit::OnNormMapReset},
      {"OcclusionMap", &UEdit::OccMapParamName, &UEdit::OccMapCached, &UEdit::bOccMapActive, &UEdit::bOccMapDiff,
       &FDefaults::DefaultOccMap, &UEdit::BoxMapOcc, &UEdit::MapButtonOcc, &UEdit::OccMapReset, &UEdit::MapImageOcc,
       &UEdit::MapNameTextOcc, &UEdit::OnMapOccChange, &UEdit::OnOccMapReset},
  };
};

KELVO_IMPLEMENT_CLASS(UMaterialEdit, "MaterialEdit", "/Script/KELVO")

UMaterialEdit::UMaterialEdit() {
  static_assert(std::size(FMaterialEditTables::ScalarParams) == std::size_t(EScalar::Num));
  static_assert(std::size(FMaterialEditTables::ColorParams) == std::size_t(EColor::Num));
  static_assert(std::size(FMaterialEditTables::TextureParams) == std::size_t(ETexture::Num));
  for (const FScalarDesc& D : FMaterialEditTables::ScalarParams) this->*D.Name = FName(D.ParamName);
  for (const FColorDesc& D : FMaterialEditTables::ColorParams) this->*D.Name = FName(D.ParamName);
  for (const FTextureDesc& D : FMaterialEditTables::TextureParams) this->*D.Name = FName(D.ParamName);
}

// Handlers are bound by name, so each handler name in the row tables, in BindUv and in
// BindMaterialReset must also be registered here. Renaming a handler means changing both places,
// and the compiler does not check the strings.
void UMaterialEdit::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("InitFromMatInst", &UMaterialEdit::InitFromMatInst);
  Class.AddMemberFunction("GetBaseColorTexture", &UMaterialEdit::GetBaseColorTexture);
  Class.AddMemberFunction("ResetMaterialHelper", &UMaterialEdit::ResetMaterialHelper);
  Class.AddMemberFunction("ResetColorHelper", &UMaterialEdit::ResetColorHelper);
  Class.AddMemberFunction("ResetScalarHelper", &UMaterialEdit::ResetScalarHelper);
  Class.AddMemberFunction("ResetTextureHelper", &UMaterialEdit::ResetTextureHelper);
  Class.AddMemberFunction("UpdateParamDiff", &UMaterialEdit::UpdateParamDiff);
  Class.AddMemberFunction("AnyParamDiffFromDefault", &UMaterialEdit::AnyParamDiffFromDefault);
  Class.AddMemberFunction("SetBaseColor", &UMaterialEdit::SetBaseColor);
  Class.AddMemberFunction("SetSpecColor", &UMaterialEdit::SetSpecColor);
// The string is the method's own spelling, so the two cannot drift apart here.
#define KELVO_HANDLER(Name) Class.AddMemberFunction(#Name, &UMaterialEdit::Name)
  KELVO_HANDLER(OnAlphaCutoffChanged);
  KELVO_HANDLER(OnAlphaCutoffReset);
  KELVO_HANDLER(OnBaseColorClick);
  KELVO_HANDLER(OnBaseColorReset);
  KELVO_HANDLER(OnBaseMapReset);
  KELVO_HANDLER(OnEmissColorClick);
  KELVO_HANDLER(OnEmissColorReset);
  KELVO_HANDLER(OnEmissMapReset);
  KELVO_HANDLER(OnMapBaseChange);
  KELVO_HANDLER(OnMapEmissChange);
  KELVO_HANDLER(OnMapMetChange);
  KELVO_HANDLER(OnMapNormChange);
  KELVO_HANDLER(OnMapOccChange);
  KELVO_HANDLER(OnMapSpecChange);
  KELVO_HANDLER(OnMaterialReset);
  KELVO_HANDLER(OnMetMapReset);
  KELVO_HANDLER(OnMetOrGlossScaleChanged);
  KELVO_HANDLER(OnMetOrGlossScaleReset);
  KELVO_HANDLER(OnNormalScaleChanged);
  KELVO_HANDLER(OnNormalScaleReset);
  KELVO_HANDLER(OnNormMapReset);
  KELVO_HANDLER(OnOccMapReset);
  KELVO_HANDLER(OnOccScaleChanged);
  KELVO_HANDLER(OnOccScaleReset);
  KELVO_HANDLER(OnRefractionIndexChanged);
  KELVO_HANDLER(OnRefractionIndexReset);
  KELVO_HANDLER(OnRepeatXChanged);
  KELVO_HANDLER(OnRepeatYChanged);
  KELVO_HANDLER(OnRoughScaleChanged);
  KELVO_HANDLER(OnRoughScaleReset);
  KELVO_HANDLER(OnSpecColorClick);
  KELVO_HANDLER(OnSpecColorReset);
  KELVO_HANDLER(OnSpecMapReset);
  KELVO_HANDLER(OnTranslateXChanged);
  KELVO_HANDLER(OnTranslateYChanged);
  KELVO_HANDLER(OnUvColorReset);
#undef KELVO_HANDLER
}

// Ties each member pointer to the content's widget of the same name. The methods below test these
// pointers before they use them, so a widget the content leaves out costs only its own part of the
// panel.
void UMaterialEdit::BindWidgets() {
  Super::BindWidgets();
// The widget's name is the member's spelling, so renaming a member breaks its link to the content
// unless the widget is renamed too.
#define KELVO_BIND(Member) BindWidget(Member, #Member)
  KELVO_BIND(MatNameText);
  KELVO_BIND(MaterialReset);
  KELVO_BIND(BaseColorParam);
  KELVO_BIND(BaseColorName);
  KELVO_BIND(BoxColorBase);
  KELVO_BIND(ColorPickBase);
  KELVO_BIND(BaseColorReset);
  KELVO_BIND(BoxMapBase);
  KELVO_BIND(MapButtonBase);
  KELVO_BIND(BaseMapReset);
  KELVO_BIND(MapImageColor);
  KELVO_BIND(MapNameTextColor);
  KELVO_BIND(EmissiveName);
  KELVO_BIND(EmissiveParam);
  KELVO_BIND(BoxColorEmiss);
  KELVO_BIND(ColorPickEmiss);
  KELVO_BIND(EmissColorReset);
  KELVO_BIND(BoxMapEmiss);
  KELVO_BIND(MapButtonEmiss);
  KELVO_BIND(EmissMapReset);
  KELVO_BIND(MapImageEmiss);
  KELVO_BIND(MapNameTextEmiss);
  KELVO_BIND(GgxName);
  KELVO_BIND(GgxParam);
  KELVO_BIND(ScaleBoxMetOrGloss);
  KELVO_BIND(MetallicText);
  KELVO_BIND(SpinMetOrGlossScale);
  KELVO_BIND(MetOrGlossScaleReset);
  KELVO_BIND(ScaleBoxRough);
  KELVO_BIND(RoughnessText);
  KELVO_BIND(SpinRoughScale);
  KELVO_BIND(RoughScaleReset);
  KELVO_BIND(MapNameTextMet);
  KELVO_BIND(BoxMapMet);
  KELVO_BIND(MapButtonMet);
  KELVO_BIND(MetMapReset);
  KELVO_BIND(MapImageMet);
  KELVO_BIND(SpecParam);
  KELVO_BIND(SpecName);
  KELVO_BIND(BoxColorSpec);
  KELVO_BIND(ColorPickSpec);
  KELVO_BIND(SpecColorReset);
  KELVO_BIND(MapNameTextSpec);
  KELVO_BIND(BoxMapSpec);
  KELVO_BIND(MapButtonSpec);
  KELVO_BIND(SpecMapReset);
  KELVO_BIND(MapImageSpec);
  KELVO_BIND(NormalName);
  KELVO_BIND(NormalParam);
  KELVO_BIND(ScaleBoxNormal);
  KELVO_BIND(SpinNormalScale);
  KELVO_BIND(NormalScaleReset);
  KELVO_BIND(BoxMapNorm);
  KELVO_BIND(MapButtonNorm);
  KELVO_BIND(NormalMapReset);
  KELVO_BIND(MapImageNormal);
  KELVO_BIND(MapNameTextNormal);
  KELVO_BIND(OccName);
  KELVO_BIND(OccParam);
  KELVO_BIND(ScaleBoxOcc);
  KELVO_BIND(OccScaleText);
  KELVO_BIND(SpinOccScale);
  KELVO_BIND(OccScaleReset);
  KELVO_BIND(BoxMapOcc);
  KELVO_BIND(MapButtonOcc);
  KELVO_BIND(OccMapReset);
  KELVO_BIND(MapImageOcc);
  KELVO_BIND(MapNameTextOcc);
  KELVO_BIND(OpacRefracParams);
  KELVO_BIND(OpacityName);
  KELVO_BIND(OpacityParam);
  KELVO_BIND(SpinOpacityCutoff);
  KELVO_BIND(OpacityScaleReset);
  KELVO_BIND(RefractionParam);
  KELVO_BIND(SpinRefractionIndex);
  KELVO_BIND(RefractionIndexReset);
  KELVO_BIND(UvParam);
  KELVO_BIND(SpinTranslateX);
  KELVO_BIND(SpinTranslateY);
  KELVO_BIND(SpinRepeatY);
  KELVO_BIND(SpinRepeatX);
  KELVO_BIND(UvColorReset);
  KELVO_BIND(Spacer1);
  KELVO_BIND(Spacer2);
  KELVO_BIND(Spacer3);
  KELVO_BIND(Spacer4);
  KELVO_BIND(Spacer5);
  KELVO_BIND(Spacer6);
  KELVO_BIND(Spacer7);
#undef KELVO_BIND
}

// ---------------------------------------------------------------- tables

UMaterialEdit::FScalarRow UMaterialEdit::Scalar(EScalar Which) {
  const FScalarDesc& D = FMaterialEditTables::ScalarParams[std::size_t(Which)];
  return {this->*D.Name, this->*D.Cached, this->*D.bActive, this->*D.bDiff, ActiveMatDefaults.*D.Default,
          this->*D.Box,  this->*D.Spin,   this->*D.Reset,   D.Changed,      D.ResetHandler};
}

UMaterialEdit::FColorRow UMaterialEdit::Color(EColor Which) {
  const FColorDesc& D = FMaterialEditTables::ColorParams[std::size_t(Which)];
  return {this->*D.Name,
          this->*D.Cached,
          this->*D.bActive,
          this->*D.bDiff,
          ActiveMatDefaults.*D.Default,
          this->*D.Box,
          D.Button ? this->*D.Button : nullptr,
          this->*D.Reset,
          D.ClickHandler,
          D.ResetHandler};
}

UMaterialEdit::FTextureRow UMaterialEdit::Texture(ETexture Which) {
  const FTextureDesc& D = FMaterialEditTables::TextureParams[std::size_t(Which)];
  return {this->*D.Name,   this->*D.Cached,    this->*D.bActive, this->*D.bDiff,   ActiveMatDefaults.*D.Default,
          this->*D.Box,    this->*D.MapButton, this->*D.Reset,   this->*D.Preview, this->*D.NameText,
          D.ChangeHandler, D.ResetHandler};
}

// Gives a common view of every row: scalars, then colours, then textures. The rows are temporaries
// that are gone once State() returns, so a state has to refer to the panel's members and not to
// the row. Setting a flag through a state therefore changes the panel.
std::vector<UMaterialEdit::FParamState> UMaterialEdit::AllParams() {
  std::vector<FParamState> Params;
  for (int32 i = 0; i < static_cast<int32>(EScalar::Num); ++i)
    Params.push_back(Scalar(static_cast<EScalar>(i)).State());
  for (int32 i = 0; i < static_cast<int32>(EColor::Num); ++i) Params.push_back(Color(static_cast<EColor>(i)).State());
  for (int32 i = 0; i < static_cast<int32>(ETexture::Num); ++i)
    Params.push_back(Texture(static_cast<ETexture>(i)).State());
  return Params;
}

// ---------------------------------------------------------------- init and reading

UMaterialInstanceDynamic* UMaterialEdit::GetActiveMatInst() const { return ActiveMatInst.Get(); }
// Drops the instance but leaves bindings, flags and cached values as they are. The next
// InitFromMatInst finds a different instance, even if given the same one, and so reads everything
// again.
void UMaterialEdit::ClearActiveMatInst() { ActiveMatInst.Reset(); }

// Points the panel at a material and activates it. A null instance or actor only drops the current
// material and returns before anything is read, shown or bound. The actor is tested but not kept.
void UMaterialEdit::InitFromMatInst(UMaterialInstanceDynamic* InMatInst, AActor* InSubjectActor) {
  if (!InMatInst || !InSubjectActor) {
    ActiveMatInst.Reset();
    return;
  }
  // The same instance is not read again: reading would make the edited values the new defaults and
  // lose the record of what differs.
  if (InMatInst != ActiveMatInst.Get()) {
    // The teardown has to come before the new instance is set and read.
    // DestructActiveSetting_Implementation needs the old flags to unbind the old rows and to
    // report whether the old material differs, and the read below overwrites them.
    DestructSetting();
    ActiveMatInst = InMatInst;
    if (MatNameText) MatNameText->SetText(FText::FromString(InMatInst->GetName()));
    ReadParamsFromMatInst();
    // Has to follow the read, which sets the flags that decide what is shown.
    UpdateParamVisibility();
  }
  // Outside the test above, so that a call with the same instance still activates the panel, with
  // its edits and defaults kept.
  ConstructSetting();
}

void UMaterialEdit::ResetMaterialHelper(UMaterialInstanceDynamic* InMatInst, AActor* InSubjectActor) {
  // An active panel keeps its material, and a request about some other instance is ignored.
  if (GetIsActiveSetting() || !InMatInst || !InSubjectActor || InMatInst != ActiveMatInst.Get()) return;
  // With the instance forgotten, a later InitFromMatInst with it reads it as new and takes its
  // values at that moment as the defaults.
  ActiveMatInst.Reset();
  ActiveMatDefaults = FMaterialDefaults();
}

// Takes every parameter afresh from the active instance, after which nothing differs. The row
// names decide what is looked up, and a parameter the material lacks leaves its row inactive.
void UMaterialEdit::ReadParamsFromMatInst() {
  bAnyParamDiff = false;
  NumDiffParams = 0;
  // The readers write nothing when a parameter is missing, so without this a row of the previous
  // material would stay active for one that lacks it.
  for (const FParamState& Param : AllParams()) Param.bActive = false;
  // The old material's textures are let go of as well. Old scalars and colours may stay in their
  // caches, since an inactive row is neither shown nor bound.
  for (int32 i = 0; i < static_cast<int32>(ETexture::Num); ++i) Texture(static_cast<ETexture>(i)).Cached = nullptr;
  ReadScalarParams();
  for (const EColor Which : {EColor::Base, EColor::Emiss, EColor::Spec, EColor::Uv}) {
    FColorRow Row = Color(Which);
    ReadColorParam(Row.ParamName, Row.Cached, Row.bActive, Row.bDiff, Row.Default);
  }
  for (int32 i = 0; i < static_cast<int32>(ETexture::Num); ++i) {
    FTextureRow Row = Texture(static_cast<ETexture>(i));
    ReadTextureParam(Row.NameText, Row.Preview, Row.ParamName, Row.Cached, Row.bActive, Row.bDiff, Row.Default);
  }
}

// Reads the scalars one by one, since the roughness row has to settle first which of two
// parameters it edits.
void UMaterialEdit::ReadScalarParams() {
  {
    FScalarRow Met = Scalar(EScalar::MetOrGloss);
    ReadScalarParam(Met.ParamName, Met.Cached, Met.bActive, Met.bDiff, Met.Default);
  }
  FScalarRow Rough = Scalar(EScalar::Rough);
  // A specular-glossiness material edits its glossiness in the roughness row.
  const FName Glossiness("GlossinessFactor");
  // Glossiness is tried first and, if found, fills the roughness row's cache, flags and default.
  // The row's parameter name is changed along with its label, so that Scalar(EScalar::Rough) names
  // the parameter that was read.
  if (ReadScalarParam(Glossiness, Rough.Cached, Rough.bActive, Rough.bDiff, Rough.Default)) {
    RoughScaleParamName = Glossiness;
    if (RoughnessText) RoughnessText->SetText(FText::FromString("Glossiness"));
  } else {
    // The name and label are set back each time, because an earlier glossiness material may have
    // changed them. If the roughness is missing too, the read fails and the row stays inactive.
    RoughScaleParamName = FName("RoughnessFactor");
    if (RoughnessText) RoughnessText->SetText(FText::FromString("Roughness"));
    ReadScalarParam(RoughScaleParamName, Rough.Cached, Rough.bActive, Rough.bDiff, Rough.Default);
  }
  for (const EScalar Which : {EScalar::Normal, EScalar::Occ, EScalar::AlphaCutoff, EScalar::Refraction}) {
    FScalarRow Row = Scalar(Which);
    ReadScalarParam(Row.ParamName, Row.Cached, Row.bActive, Row.bDiff, Row.Default);
  }
}

namespace {

// A value read from the material is both the current value and the default.
template <class T>
bool Adopt(const T& Value, T& Cached, bool& bActive, bool& bDiff, T& Default) {
  Cached = Value;
  Default = Value;
  bDiff = false;
  bActive = true;
  // Returned as the readers' own result, meaning the parameter was found.
  return true;
}

}  // namespace

// Returns false and writes nothing if there is no instance or it lacks the parameter, which lets
// ReadScalarParams try two names on one row. A material with a roughness of 0.4 leaves 0.4 as both
// cached value and default, with the row active and not differing.
bool UMaterialEdit::ReadScalarParam(const FName& ParamName, float& Cached, bool& bActive, bool& bDiff, float& Default) {
  const UMaterialInstanceDynamic* Instance = ActiveMatInst.Get();
  // Read into a local first, so that a failed lookup cannot disturb the cached value.
  float Value = 0.0f;
  if (!Instance || !Instance->GetScalarParameterValue(ParamName, Value)) return false;
  return Adopt(Value, Cached, bActive, bDiff, Default);
}

// Follows the same rules as ReadScalarParam for vector parameters, the UV transform among them.
bool UMaterialEdit::ReadColorParam(const FName& ParamName, FLinearColor& Cached, bool& bActive, bool& bDiff,
                                   FLinearColor& Default) {
  const UMaterialInstanceDynamic* Instance = ActiveMatInst.Get();
  FLinearColor Value;
  if (!Instance || !Instance->GetVectorParameterValue(ParamName, Value)) return false;
  return Adopt(Value, Cached, bActive, bDiff, Default);
}

bool UMaterialEdit::ReadTextureParam(UTextBlock* NameText, UImage* Preview, const FName& ParamName, UTexture2D*& Cached,
                                     bool& bActive, bool& bDiff, UTexture2D*& Default) {
  const UMaterialInstanceDynamic* Instance = ActiveMatInst.Get();
  UTexture* Value = nullptr;
  if (!Instance || !Instance->GetTextureParameterValue(ParamName, Value)) return false;
  auto* Texture2D = Cast<UTexture2D>(Value);
  // A texture of another kind counts as missing. The return comes before the name, preview and
  // flags are touched, so the row stays inactive.
  if (!Texture2D) return false;
  if (NameText) NameText->SetText(FText::FromString(Texture2D->GetName()));
  if (Preview) Preview->SetBrushFromTexture(Texture2D, false);
  return Adopt(Texture2D, Cached, bActive, bDiff, Default);
}

// ---------------------------------------------------------------- visibility

void UMaterialEdit::UpdateParamVisibility() {
  // Hidden keeps the button's space in the layout, while the rows' own reset buttons collapse and
  // give theirs up.
  if (MaterialReset) MaterialReset->SetVisibility(bAnyParamDiff ? ESlateVisibility::Visible : ESlateVisibility::Hidden);

  // A shown box does not take the mouse itself but lets its children have it, so the buttons and
  // spin boxes inside still work.
  auto Show = [](UWidget* Widget, bool bShow) {
    if (Widget) Widget->SetVisibility(bShow ? ESlateVisibility::SelfHitTestInvisible : ESlateVisibility::Collapsed);
  };
  // Both flags are needed: the differing flag of an inactive row may be left over from an earlier
  // material.
  auto ShowResetIfDiffering = [](const FParamData& Row) {
    if (Row.ParamResetButton)
      Row.ParamResetButton->SetVisibility(Row.bParamActive && Row.bParamDiff ? ESlateVisibility::Visible
                                                                             : ESlateVisibility::Collapsed);
  };
  auto Data = [](const FParamState& Param) { return FParamData{Param.Box, Param.Reset, Param.bActive, Param.bDiff}; };
  // A titled section of the panel with the spacer that goes with it. It is shown when at least one
  // of its rows is active.
  struct FGroup {
    UWidget* Panel;
    UWidget* Title;
    UWidget* Spacer;
    std::vector<FParamData> Rows;
  };
  // The order matters: the last group shown is the one whose spacer may be collapsed at the end,
  // so the entries have to follow the panel from top to bottom.
  const FGroup Groups[] = {
      {BaseColorParam,
       BaseColorName,
       Spacer1,
       {Data(Color(EColor::Base).State()), Data(Texture(ETexture::Base).State())}},
      {EmissiveParam,
       EmissiveName,
       Spacer2,
       {Data(Color(EColor::Emiss).State()), Data(Texture(ETexture::Emiss).State())}},
      {GgxParam,
       GgxName,
       Spacer3,
       {Data(Scalar(EScalar::MetOrGloss).State()), Data(Scalar(EScalar::Rough).State()),
        Data(Texture(ETexture::Met).State())}},
      {SpecParam, SpecName, Spacer4, {Data(Color(EColor::Spec).State()), Data(Texture(ETexture::Spec).State())}},
      {NormalParam,
       NormalName,
       Spacer5,
       {Data(Scalar(EScalar::Normal).State()), Data(Texture(ETexture::Normal).State())}},
      {OccParam, OccName, Spacer6, {Data(Scalar(EScalar::Occ).State()), Data(Texture(ETexture::Occ).State())}},
      // The opacity title belongs to the content.
      {OpacRefracParams,
       nullptr,
       Spacer7,
       {Data(Scalar(EScalar::AlphaCutoff).State()), Data(Scalar(EScalar::Refraction).State())}},
  };

  UWidget* LastShownSpacer = nullptr;
  for (const FGroup& Group : Groups) {
    bool bAnyPresent = false;
    // One active row is enough. A material with a normal map but no normal scale shows the normal
    // group, with its scale box collapsed by the loop below.
    for (const FParamData& Row : Group.Rows) bAnyPresent = bAnyPresent || Row.bParamActive;
    Show(Group.Panel, bAnyPresent);
    Show(Group.Title, bAnyPresent);
    Show(Group.Spacer, bAnyPresent);
    // The rows of an absent group need no change of their own, since their panel is already
    // collapsed.
    if (!bAnyPresent) continue;
    LastShownSpacer = Group.Spacer;
    for (const FParamData& Row : Group.Rows) {
      // The reset button is left alone when its row widget is missing.
      if (!Row.ParamBox) continue;
      Show(Row.ParamBox, Row.bParamActive);
      ShowResetIfDiffering(Row);
    }
  }
  // The UV row belongs to no group, so it is shown or collapsed by itself.
  const FParamData Uv = Data(Color(EColor::Uv).State());
  Show(Uv.ParamBox, Uv.bParamActive);
  ShowResetIfDiffering(Uv);
  // Without a UV row the last group's spacer has nothing below it to set apart. With only the base
  // colour and normal groups shown, Spacer1 stays and Spacer5 collapses. This has to come after
  // the loop, which made that spacer visible.
  if (!bUvActive && LastShownSpacer) LastShownSpacer->SetVisibility(ESlateVisibility::Collapsed);
}

// ---------------------------------------------------------------- activation and binding

void UMaterialEdit::ConstructActiveSetting_Implementation() { BindAll(true); }

void UMaterialEdit::DestructActiveSetting_Implementation() {
  // Only the picker this panel opened is closed.
  if (FColorPickerWindow::Get().GetParentWidget() == this) DestroyColorPicker();
  BindAll(false);
  UMaterialManager* Manager = GetTypedOuter<UMaterialManager>();
  if (!Manager) return;
  UModelMatInst* Row = Manager->ActiveModelMatInst.Get();
  if (Row) Row->ShowMaterialColor();
  if (!Row || Row->GetIsMatDiffFromDefault() == bAnyParamDiff) return;
  Row->SetResetDefaultState(bAnyParamDiff);
  // A row that could not record the state is not counted.
  if (Row->GetIsMatDiffFromDefault() == bAnyParamDiff) Manager->UpdateDiffMaterials(bAnyParamDiff);
}

// Binds or unbinds the handlers of the active rows. Inactive rows are skipped in both directions,
// so a row's active flag must not be cleared between its binding and its unbinding, or its
// handlers would stay attached.
void UMaterialEdit::BindAll(bool bBind) {
  BindMaterialReset(bBind);
  for (int32 i = 0; i < static_cast<int32>(EScalar::Num); ++i)
    if (Scalar(static_cast<EScalar>(i)).bActive) BindScalar(static_cast<EScalar>(i), bBind);
  for (const EColor Which : {EColor::Base, EColor::Emiss, EColor::Spec})
    if (Color(Which).bActive) BindColor(Which, bBind);
  if (bUvActive) BindUv(bBind);
  for (int32 i = 0; i < static_cast<int32>(ETexture::Num); ++i)
    if (Texture(static_cast<ETexture>(i)).bActive) BindTexture(static_cast<ETexture>(i), bBind);
}

void UMaterialEdit::BindMaterialReset(bool bBind) {
  if (MaterialReset) Rebind(MaterialReset->OnClicked, &UMaterialEdit::OnMaterialReset, bBind && bAnyParamDiff);
}

void UMaterialEdit::BindScalar(EScalar Which, bool bBind) {
  const FScalarRow Row = Scalar(Which);
  if (Row.Spin) {
    Rebind(Row.Spin->OnValueChanged, Row.ChangedHandler, false);
    if (bBind) {
      // The value is shown before the handler listens, so it is not written back.
      Row.Spin->SetValue(Row.Cached);
      Rebind(Row.Spin->OnValueChanged, Row.ChangedHandler, true);
    }
  }
  BindResetButton(Row.State(), bBind);
}

void UMaterialEdit::BindColor(EColor Which, bool bBind) {
  const FColorRow Row = Color(Which);
  if (Row.Button) {
    Rebind(Row.Button->OnClicked, Row.ClickHandler, false);
    if (bBind) {
      if (UImage* Swatch = SwatchOf(Row.Button)) Swatch->SetColorAndOpacity(Row.Cached);
      Rebind(Row.Button->OnClicked, Row.ClickHandler, true);
    }
  }
  BindResetButton(Row.State(), bBind);
}

void UMaterialEdit::BindTexture(ETexture Which, bool bBind) {
  const FTextureRow Row = Texture(Which);
  if (Row.MapButton) Rebind(Row.MapButton->OnClicked, Row.ChangeHandler, bBind);
  BindResetButton(Row.State(), bBind);
}

void UMaterialEdit::BindUv(bool bBind) {
  const std::tuple<USpinBox*, float, FValueHandler> Spins[] = {
      {SpinTranslateX, UvColorCached.R, &UMaterialEdit::OnTranslateXChanged},
      {SpinTranslateY, UvColorCached.G, &UMaterialEdit::OnTranslateYChanged},
      {SpinRepeatY, UvColorCached.B, &UMaterialEdit::OnRepeatYChanged},
      {SpinRepeatX, UvColorCached.A, &UMaterialEdit::OnRepeatXChanged}};
  for (const auto& [Spin, Value, Handler] : Spins) {
    if (!Spin) continue;
    Rebind(Spin->OnValueChanged, Handler, false);
    if (!bBind) continue;
    Spin->SetValue(Value);
    Rebind(Spin->OnValueChanged, Handler, true);
  }
  BindResetButton(Color(EColor::Uv).State(), bBind);
}

void UMaterialEdit::BindResetButton(const FParamState& Param, bool bBind) {
  if (Param.Reset) Rebind(Param.Reset->OnClicked, Param.ResetHandler, bBind && Param.bDiff);
}

// Null if there is no button or its content is not an image, so callers have to test the result.
UImage* UMaterialEdit::SwatchOf(UButton* ColorButton) const {
  return ColorButton ? Cast<UImage>(ColorButton->GetContent()) : nullptr;
}

// Reads the texture from the preview image's brush and not from BaseMapCached, so the answer is
// what the image holds. It is null if there is no preview image or its brush holds something other
// than a 2D texture.
UTexture2D* UMaterialEdit::GetBaseColorTexture() const {
  return MapImageColor ? Cast<UTexture2D>(MapImageColor->GetBrush().GetResourceObject()) : nullptr;
}
