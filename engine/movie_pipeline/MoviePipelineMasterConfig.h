#pragma once
// The configuration of a whole job. It always holds an output setting (one is
// made with it); the pipeline also uses a few transient settings that it adds
// when the user's list lacks them, so that a minimal configuration renders.

#include "engine/movie_pipeline/MoviePipelineConfigBase.h"
#include "engine/sequencer/FrameRate.h"

class ULevelSequence;
class UMoviePipelineOutputSetting;

class UMoviePipelineMasterConfig : public UMoviePipelineConfigBase {
  KELVO_CLASS(UMoviePipelineMasterConfig, UMoviePipelineConfigBase)

 public:
  void PostInitProperties() override;

  // The first enabled output setting.
  UMoviePipelineOutputSetting* GetOutputSettings() const;

  // The custom output rate when the output setting asks for one, else the
  // sequence's display rate (30/1 without a sequence).
  FFrameRate GetEffectiveFrameRate(const ULevelSequence* InSequence) const;

  // "job_name", "level_name", "sequence_name", "frame_rate", "date", "year",
  // "month", "day", "time", "job_author" from the job, then every setting's own
  // arguments (transient ones included), in list order.
  void GetFormatArguments(FMoviePipelineFormatArgs& InOutFormatArgs, bool bIncludeAllSettings = true) const;

  // Adds the transient settings the pipeline needs (anti-aliasing) when none
  // of their class is in the list. They are inside this configuration but not
  // among GetUserSettings.
  void InitializeTransientSettings();
  std::vector<UMoviePipelineSetting*> GetTransientSettings() const;
  // User settings then transient ones.
  std::vector<UMoviePipelineSetting*> GetAllSettings() const;
  // Over all settings, user ones first.
  template <class T>
  T* FindSettingIncludingTransient(bool bIncludeDisabledSettings = false) const {
    for (UMoviePipelineSetting* setting : GetAllSettings())
      if (T* typed = Cast<T>(setting); typed && (bIncludeDisabledSettings || typed->IsEnabled())) return typed;
    return nullptr;
  }

  void CopyFrom(const UMoviePipelineConfigBase& InConfig) override;

 private:
  std::vector<TWeakObjectPtr<UMoviePipelineSetting>> TransientSettings;
};
