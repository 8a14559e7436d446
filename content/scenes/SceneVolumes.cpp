/*
 * Finds the two placement volumes by walking the script's level and comparing actor names.
 */
#include "content/scenes/SceneVolumes.h"

#include "engine/framework/Level.h"
#include "engine/framework/LevelScriptActor.h"
#include "engine/framework/Volume.h"

namespace kelvo::content {

void FindSceneVolumes(const ALevelScriptActor& Script, AVolume*& MinVolume, AVolume*& MaxVolume) {
  const ULevel* Level = Script.GetLevel();
  if (!Level) return;
  for (AActor* Actor : Level->GetActors()) {
    auto* Volume = Cast<AVolume>(Actor);
    if (!::IsValid(Volume)) continue;
    // The loop does not stop at a match, so the last valid volume of a name wins.
    if (Volume->GetName() == "MinVolume") MinVolume = Volume;
    if (Volume->GetName() == "MaxVolume") MaxVolume = Volume;
  }
}

}  // namespace kelvo::content
