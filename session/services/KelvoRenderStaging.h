#pragma once
// What a render run needs of the session: the user's choices it starts
// from and gives back, each job's choices staged into the scene, and the
// names the job's outputs carry once that scene is shown. The hub owns the
// one implementation; the render executor reaches it through the hub.

#include "engine/core/String.h"
#include "session/KelvoSettings.h"
#include "session/jobs/KelvoRenderRequest.h"

class IKelvoRenderStaging {
 public:
  virtual ~IKelvoRenderStaging() = default;

  // What the user sees as a render run starts: jobs render in it where they
  // choose nothing, and the user gets it back at the end. Empty in an
  // unattended run, whose jobs build on those before them.
  virtual FKelvoSettings TakeUserChoices() const = 0;
  // Puts the job's choices over Base onto the settings-file level and
  // composes. The hub's OnCurrentSceneChanged follows once the scene is shown
  // (at once when it is unchanged).
  virtual void StageJob(const FKelvoRenderChoices& Choices, const FKelvoSettings& Base) = 0;
  // Whether the subject now holds ModelFile (taken as an absolute path).
  virtual bool HoldsModel(const FString& ModelFile) const = 0;
  // Empty scene and model names become what is shown; the light rig id (or
  // the current rig) and the camera preset id become their own names.
  virtual FKelvoRenderNames CompleteNames(FKelvoRenderNames Names) const = 0;
  // The end of an attended run: the user's choices come back as one-shot
  // values (some came from a level that keeps none) and are composed.
  virtual void RestoreUserChoices(const FKelvoSettings& UserChoices) = 0;
};
