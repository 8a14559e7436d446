/*
 * Keeps an ordered list of weak pointers to settings that are created with the configuration as
 * their outer. Lookups go through GetUserSettings, which drops entries whose object is gone, so
 * callers see live settings only. Adding and copying both append, so list order decides which
 * setting a lookup by class returns first.
 */
#include "engine/movie_pipeline/MoviePipelineConfigBase.h"

#include <algorithm>

KELVO_IMPLEMENT_CLASS(UMoviePipelineConfigBase, "MoviePipelineConfigBase", "/Script/MovieRenderPipelineCore")

std::vector<UMoviePipelineSetting*> UMoviePipelineConfigBase::GetUserSettings() const {
  std::vector<UMoviePipelineSetting*> out;
  out.reserve(Settings.size());
  for (const TWeakObjectPtr<UMoviePipelineSetting>& setting : Settings)
    if (UMoviePipelineSetting* alive = setting.Get()) out.push_back(alive);
  return out;
}

UMoviePipelineSetting* UMoviePipelineConfigBase::FindSettingByClass(const UClass* InClass,
                                                                    bool bIncludeDisabledSettings) const {
  if (!InClass) return nullptr;
  for (UMoviePipelineSetting* setting : GetUserSettings())
    if (setting->IsA(InClass) && (bIncludeDisabledSettings || setting->IsEnabled())) return setting;
  return nullptr;
}

UMoviePipelineSetting* UMoviePipelineConfigBase::FindOrAddSettingByClass(UClass* InClass,
                                                                         bool bIncludeDisabledSettings) {
  // A disabled match does not count unless asked for, so a second setting of the same class can be
  // appended behind it.
  if (UMoviePipelineSetting* found = FindSettingByClass(InClass, bIncludeDisabledSettings)) return found;
  if (!InClass || !InClass->IsChildOf(UMoviePipelineSetting::StaticClass())) return nullptr;
  UMoviePipelineSetting* added = NewObject<UMoviePipelineSetting>(this, InClass);
  if (added) Settings.emplace_back(added);
  return added;
}

void UMoviePipelineConfigBase::RemoveSetting(UMoviePipelineSetting* InSetting) {
  const auto before = Settings.size();
  std::erase_if(Settings, [&](const TWeakObjectPtr<UMoviePipelineSetting>& s) { return s.Get() == InSetting; });
  // Destroys the object only if it was listed here and lives inside this configuration.
  if (Settings.size() != before && InSetting->IsIn(this)) InSetting->MarkAsGarbage();
}

UMoviePipelineSetting* UMoviePipelineConfigBase::AddCopyOf(const UMoviePipelineSetting& Source) {
  UMoviePipelineSetting* copy = NewObject<UMoviePipelineSetting>(this, Source.GetClass());
  if (!copy) return nullptr;
  copy->CopyPropertiesFrom(Source);
  Settings.emplace_back(copy);
  return copy;
}

void UMoviePipelineConfigBase::CopyFrom(const UMoviePipelineConfigBase& InConfig) {
  // Copying from itself would clear the list before it is read.
  if (&InConfig == this) return;
  // The old copies must be marked before the list is cleared, since the list is what leads to
  // them.
  for (UMoviePipelineSetting* setting : GetUserSettings())
    if (setting->IsIn(this)) setting->MarkAsGarbage();
  Settings.clear();
  for (UMoviePipelineSetting* setting : InConfig.GetUserSettings()) AddCopyOf(*setting);
}
