#pragma once
// A list of pipeline settings, owned by the configuration (their outer).

#include <vector>

#include "engine/movie_pipeline/MoviePipelineSetting.h"

class UMoviePipelineConfigBase : public UObject {
  KELVO_CLASS(UMoviePipelineConfigBase, UObject)

 public:
  // The first setting of `InClass` or a subclass of it; disabled settings only
  // when asked for.
  UMoviePipelineSetting* FindSettingByClass(const UClass* InClass, bool bIncludeDisabledSettings = false) const;
  // That, or else a new setting of exactly `InClass` appended to the list.
  // Null for a class that is not a constructible setting.
  UMoviePipelineSetting* FindOrAddSettingByClass(UClass* InClass, bool bIncludeDisabledSettings = false);
  template <class T>
  T* FindSetting(bool bIncludeDisabledSettings = false) const {
    return static_cast<T*>(FindSettingByClass(T::StaticClass(), bIncludeDisabledSettings));
  }
  template <class T>
  T* FindOrAddSetting(bool bIncludeDisabledSettings = false) {
    return static_cast<T*>(FindOrAddSettingByClass(T::StaticClass(), bIncludeDisabledSettings));
  }
  // Every setting of `InClass`, in list order.
  template <class T>
  std::vector<T*> FindSettings(bool bIncludeDisabledSettings = false) const {
    std::vector<T*> out;
    for (UMoviePipelineSetting* setting : GetUserSettings())
      if (T* typed = Cast<T>(setting); typed && (bIncludeDisabledSettings || typed->IsEnabled())) out.push_back(typed);
    return out;
  }

  // The settings a user (or the content) added, in order.
  std::vector<UMoviePipelineSetting*> GetUserSettings() const;
  void RemoveSetting(UMoviePipelineSetting* InSetting);

  // Replaces this configuration's settings with copies of those of `InConfig`
  // (new objects inside this one; the source is never shared or changed).
  virtual void CopyFrom(const UMoviePipelineConfigBase& InConfig);

 protected:
  // Appends a copy of `Source` as a new setting inside this configuration.
  UMoviePipelineSetting* AddCopyOf(const UMoviePipelineSetting& Source);

 private:
  std::vector<TWeakObjectPtr<UMoviePipelineSetting>> Settings;
};
