// The hub's animation operations.

#include "engine/core/Guid.h"
#include "session/KelvoSubsystem.h"
#include "session/presets/KelvoAnimation.h"

// Edits write to the one settings level the caller names, while lookups read the composited
// record. CompositeSettings rebuilds that record from the levels, so a change shows in the getters
// only after it runs. Creation therefore stores both the new entry and its id as current before
// composing once.
UKelvoAnimation* UKelvoSubsystem::CreateNewAnimation(ESettingsLevelEnum SettingsLevel) {
  UKelvoAnimation* Animation = NewObject<UKelvoAnimation>(this);
  Animation->bUserDefined = true;
  const FString Id = FGuid::NewGuid().ToString();
  FKelvoSettings& Level = AccessLevel(SettingsLevel);
  Level.Animations.Add(Id, Animation);
  Level.CurrentAnimation = Id;
  CompositeSettings();
  return Animation;
}

void UKelvoSubsystem::DeleteAnimation(UKelvoAnimation* Animation, ESettingsLevelEnum SettingsLevel) {
  TOptional<FString> Id;
  for (const auto& [Key, Value] : GetCompositedSettings().Animations) {
    if (Value == Animation) {
      Id = Key;
      break;
    }
  }
  if (!Id) return;
  FKelvoSettings& Level = AccessLevel(SettingsLevel);
  Level.Animations.Remove(*Id);
  // Ids compare without regard to case, as the maps' keys do.
  if (kelvo::str::EqualsIgnoreCase(Level.CurrentAnimation.value_or(FString()), *Id)) Level.CurrentAnimation = FString();
  CompositeSettings();
}

UKelvoAnimation* UKelvoSubsystem::GetAnimation(const FString& AnimationID) const {
  return GetCompositedSettings().Animations.FindRef(AnimationID);
}

TMap<FString, UKelvoAnimation*> UKelvoSubsystem::GetAnimations() const { return GetCompositedSettings().Animations; }

UKelvoAnimation* UKelvoSubsystem::GetCurrentAnimation() const { return GetAnimation(GetCurrentAnimationID()); }

FString UKelvoSubsystem::GetCurrentAnimationID() const {
  return GetCompositedSettings().CurrentAnimation.value_or(FString());
}

std::int32_t UKelvoSubsystem::GetCurrentAnimationIndex() const {
  const FString Current = GetCurrentAnimationID();
  std::int32_t Index = 0;
  for (const auto& Entry : GetCompositedSettings().Animations) {
    if (kelvo::str::EqualsIgnoreCase(Entry.first, Current)) return Index;
    ++Index;
  }
  return -1;
}

void UKelvoSubsystem::SetCurrentAnimationID(FString AnimationID, ESettingsLevelEnum SettingsLevel) {
  FKelvoSettings& Level = AccessLevel(SettingsLevel);
  // An unset choice differs from an empty one, so passing an empty id to an unset level still
  // stores it and recomposes.
  if (Level.CurrentAnimation && kelvo::str::EqualsIgnoreCase(*Level.CurrentAnimation, AnimationID)) return;
  Level.CurrentAnimation = std::move(AnimationID);
  CompositeSettings();
}
