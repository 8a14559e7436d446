#pragma once
// ABP_FlatBackgroundScene: the flat-background scene's level script. It hands
// model placement the scene's volumes; the scene itself is the flat
// background the render passes draw, so it does nothing on ViewportResized.

#include "model/scenes/FlatBackgroundLevelScriptActor.h"

class AVolume;

class ABP_FlatBackgroundScene : public AFlatBackgroundLevelScriptActor {
  KELVO_CLASS(ABP_FlatBackgroundScene, AFlatBackgroundLevelScriptActor)

 public:
  static void RegisterFunctions(UClass& Class);

 private:
  void GetMinAndMaxVolumes(AVolume*& MinVolume, AVolume*& MaxVolume);
};
