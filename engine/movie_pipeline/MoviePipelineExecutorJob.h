#pragma once
// One entry of a render queue: which sequence to render in which map, and the
// job's own copy of a master configuration.
//
// Queues copy jobs field by field (UMoviePipelineQueue::CopyFrom): a subclass
// with fields of its own overrides CopyPropertiesFrom, calls Super's and then
// copies its fields from `Source` when Source is of its class.

#include <vector>

#include "engine/framework/SoftObjectPath.h"
#include "engine/object/WeakObjectPtr.h"

class UMoviePipelineMasterConfig;

// A shot of a job: the range of the sequence between two camera cuts. A job
// without cuts renders as one shot named after its sequence.
class UMoviePipelineExecutorShot : public UObject {
  KELVO_CLASS(UMoviePipelineExecutorShot, UObject)

 public:
  bool bEnabled = true;
  // The camera's name (the cut's camera binding) and the shot's own name.
  FString InnerName;
  FString OuterName;
};

class UMoviePipelineExecutorJob : public UObject {
  KELVO_CLASS(UMoviePipelineExecutorJob, UObject)

 public:
  // Makes the job's own master configuration, named "DefaultConfig".
  void PostInitProperties() override;

  virtual void CopyPropertiesFrom(const UMoviePipelineExecutorJob& Source);

  void SetSequence(const FSoftObjectPath& InSequence) { Sequence = InSequence; }

  // The job's configuration; never null once the job is made.
  UMoviePipelineMasterConfig* GetConfiguration() const;
  // Copies `InPreset` into the job's own configuration (the preset is not
  // kept); null leaves the configuration as it is.
  void SetConfiguration(const UMoviePipelineMasterConfig* InPreset);

  void SetStatusMessage(const FString& InStatus) { StatusMessage = InStatus; }
  const FString& GetStatusMessage() const noexcept { return StatusMessage; }
  void SetStatusProgress(float InProgress) { StatusProgress = InProgress; }
  float GetStatusProgress() const noexcept { return StatusProgress; }
  bool IsConsumed() const noexcept { return bIsConsumed; }
  void SetConsumed(bool bInConsumed) noexcept { bIsConsumed = bInConsumed; }

  FString JobName;
  FString Author;
  FSoftObjectPath Sequence;
  FSoftObjectPath Map;
  bool bEnabled = true;

 private:
  TWeakObjectPtr<UMoviePipelineMasterConfig> Configuration;
  FString StatusMessage;
  float StatusProgress = 0.0f;
  bool bIsConsumed = false;
};
