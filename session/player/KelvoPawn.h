#pragma once
// The viewer pawn. Its camera logic is the content's: the hub and the
// controller reach it through the events below.

#include <vector>

#include "engine/framework/Pawn.h"

class USceneComponent;
struct FRotator;

class AKelvoPawn : public APawn {
  KELVO_CLASS(AKelvoPawn, APawn)

 public:
  AKelvoPawn();
  static void RegisterFunctions(UClass& Class);

  // Content events.
  static constexpr const char* GetIsAutoFocusingEvent = "GetIsAutoFocusing";
  static constexpr const char* SetCameraPresetValuesEvent = "SetCameraPresetValues";
  static constexpr const char* SetPawnCinematicModeEvent = "SetPawnCinematicMode";

  void SetCompRelativeRotationExact(USceneComponent* InComponent, FRotator NewRotation);
};
