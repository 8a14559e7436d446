#pragma once
// AHDRLevelScriptActor: the native base of the level scripts of scenes lit by
// an HDR environment. It writes the scene's HDR choice and each HDR row's
// adjustments into the scene's part of the settings record:
//   {"CurrentHDR": row id, "HDR": {row id: {"Intensity", "Height", "Rotation"}}}

#include "engine/framework/LevelScriptActor.h"

class USerializer;

class AHDRLevelScriptActor : public ALevelScriptActor {
  KELVO_CLASS(AHDRLevelScriptActor, ALevelScriptActor)

 protected:
  // Records the row's values as the scene's current HDR. Nothing happens for
  // a null serializer or a row id that is empty or "None" (any case).
  void WriteToSerializer(USerializer* SceneSettingsSerializer, const FString& InHdrRowID, float InIntensity,
                         float InHeight, float InRotation);
  // Changes nothing: it only looks the "HDR" object up.
  void LoadFromSerializer(const USerializer* SceneSettingsSerializer);
};
