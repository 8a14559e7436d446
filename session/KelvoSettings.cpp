#include "session/KelvoSettings.h"

#include <utility>

namespace {

template <class T>
void ReplaceWhenSet(TOptional<T>& target, const TOptional<T>& source) {
  if (source) target = *source;
}

// An entry already present keeps its place and key spelling and takes the
// other map's value; per-scene objects are replaced whole, not merged.
template <class V>
void MergeInto(TMap<FString, V>& target, const TMap<FString, V>& source) {
  for (const auto& [key, value] : source) target.Add(key, value);
}

void EmptyIfSet(TOptional<FString>& field) noexcept {
  if (field) field->clear();
}

}  // namespace

FKelvoSettings FKelvoSettings::Neutral() {
  FKelvoSettings neutral;
  neutral.ModelFile = FString();
  neutral.CurrentScene = NAME_None;
  neutral.CurrentLightRig = FString();
  neutral.ShowLights = true;
  neutral.CurrentAnimation = FString();
  return neutral;
}

FKelvoSettings::FKelvoSettings(FKelvoSettings&& other) noexcept { *this = std::move(other); }

FKelvoSettings& FKelvoSettings::operator=(FKelvoSettings&& other) noexcept {
  if (this == &other) return *this;
  // Every field, in declaration order.
  bReadOnly = other.bReadOnly;
  ModelFile = std::move(other.ModelFile);
  // Names are ids, not text: they are copied and the source keeps them.
  CurrentScene = other.CurrentScene;
  CurrentHDR = other.CurrentHDR;
  Name = std::move(other.Name);
  LightRigs = std::move(other.LightRigs);
  CurrentLightRig = std::move(other.CurrentLightRig);
  ShowLights = other.ShowLights;
  Animations = std::move(other.Animations);
  CurrentAnimation = std::move(other.CurrentAnimation);
  CameraPresets = std::move(other.CameraPresets);
  CustomMaterials = std::move(other.CustomMaterials);
  Scenes = std::move(other.Scenes);

  // The standard leaves moved-from strings and maps unspecified; ours are empty.
  EmptyIfSet(other.ModelFile);
  EmptyIfSet(other.Name);
  EmptyIfSet(other.CurrentLightRig);
  EmptyIfSet(other.CurrentAnimation);
  other.LightRigs.Empty();
  other.Animations.Empty();
  other.CameraPresets.Empty();
  other.CustomMaterials.Empty();
  other.Scenes.Empty();
  return *this;
}

FKelvoSettings& FKelvoSettings::operator+=(const FKelvoSettings& other) {
  if (this == &other) return *this;
  ReplaceWhenSet(ModelFile, other.ModelFile);
  ReplaceWhenSet(CurrentScene, other.CurrentScene);
  ReplaceWhenSet(CurrentHDR, other.CurrentHDR);
  MergeInto(LightRigs, other.LightRigs);
  ReplaceWhenSet(CurrentLightRig, other.CurrentLightRig);
  ReplaceWhenSet(ShowLights, other.ShowLights);
  MergeInto(Animations, other.Animations);
  ReplaceWhenSet(CurrentAnimation, other.CurrentAnimation);
  MergeInto(CameraPresets, other.CameraPresets);
  MergeInto(CustomMaterials, other.CustomMaterials);
  MergeInto(Scenes, other.Scenes);
  return *this;
}
