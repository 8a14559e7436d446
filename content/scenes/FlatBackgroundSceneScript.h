#pragma once
// ABP_FlatBackgroundScene: the flat-background scene's level script. It hands
// model placement the scene's volumes; the scene itself is the flat
// background the render passes draw.

#include "engine/framework/LevelScriptActor.h"

class AVolume;

class ABP_FlatBackgroundScene : public ALevelScriptActor {
  KELVO_CLASS(ABP_FlatBackgroundScene, ALevelScriptActor)

 public:
  static void RegisterFunctions(UClass& Class);

 private:
  void GetMinAndMaxVolumes(AVolume*& MinVolume, AVolume*& MaxVolume);
};
