/*
 * Answers the scene's "GetMinAndMaxVolumes" event by searching the script's own level through
 * FindSceneVolumes, so a volume that is not found leaves the caller's pointer unchanged.
 */
#include "content/scenes/FlatBackgroundSceneScript.h"

#include "content/scenes/SceneVolumes.h"

KELVO_IMPLEMENT_CLASS(ABP_FlatBackgroundScene, "BP_FlatBackgroundScene_C",
                      "/Scene_FlatBackground/Maps/BP_FlatBackgroundScene")

void ABP_FlatBackgroundScene::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("GetMinAndMaxVolumes", &ABP_FlatBackgroundScene::GetMinAndMaxVolumes);
}

void ABP_FlatBackgroundScene::GetMinAndMaxVolumes(AVolume*& MinVolume, AVolume*& MaxVolume) {
  kelvo::content::FindSceneVolumes(*this, MinVolume, MaxVolume);
}
