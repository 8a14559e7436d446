#pragma once
// FKelvoRenderStage: the hub's staging of render jobs (IKelvoRenderStaging)
// on its settings-file level, composition, subject, light rigs and presets.

#include "session/services/KelvoRenderStaging.h"

class UKelvoSubsystem;

class FKelvoRenderStage final : public IKelvoRenderStaging {
 public:
  explicit FKelvoRenderStage(UKelvoSubsystem& InHub) : Hub(InHub) {}

  FKelvoSettings TakeUserChoices() const override;
  void StageJob(const FKelvoRenderChoices& Choices, const FKelvoSettings& Base) override;
  bool HoldsModel(const FString& ModelFile) const override;
  FKelvoRenderNames CompleteNames(FKelvoRenderNames Names) const override;
  void RestoreUserChoices(const FKelvoSettings& UserChoices) override;

 private:
  UKelvoSubsystem& Hub;
};
