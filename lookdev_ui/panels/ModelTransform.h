#pragma once
// UModelTransform: the model transform panel; its native part turns a
// component to an exact rotation.

#include "engine/core/Math.h"
#include "lookdev_ui/panels/SettingsBase.h"

class USceneComponent;

class UModelTransform : public USettingsBase {
  KELVO_CLASS(UModelTransform, USettingsBase)

 public:
  static void RegisterFunctions(UClass& Class);
  // Keeps angles beyond ±180 and winding; nothing for null.
  void SetCompRelativeRotationExact(USceneComponent* InComponent, FRotator NewRotation);
};
