#pragma once
// A level: the actors that a level asset places, spawned into a world, and the
// level's script actor. A level asset is the JSON file of a world package:
//   {"Class": "World", "LevelScriptClass": "<class path>",
//    "Actors": [{"Class": "<class path>", "Name": "...", "Location": [x, y, z],
//                "Rotation": [pitch, yaw, roll], "Scale": [x, y, z]}, ...]}
// Everything but "Class" is optional; a level without a script class gets the
// engine's plain level script actor.

#include <vector>

#include "engine/core/Map.h"
#include "engine/core/Transform.h"
#include "engine/json/JsonValue.h"
#include "engine/object/Object.h"
#include "engine/object/WeakObjectPtr.h"

class AActor;
class ALevelScriptActor;
class UWorld;

struct FLevelActorDescription {
  UClass* Class = nullptr;
  FName Name;  // None: a unique name
  FTransform Transform;
};

// What a level asset describes, read once when the asset loads.
struct FLevelDescription {
  UClass* LevelScriptClass = nullptr;
  std::vector<FLevelActorDescription> Actors;
};

namespace kelvo::level {
// The level of an asset file's object; empty, with the reason in OutError, when
// an entry is malformed or names a class that is not an actor (or not a level
// script actor).
TOptional<FLevelDescription> ParseLevelDescription(const FJsonObject& Json, FString& OutError);
}  // namespace kelvo::level

class ULevel : public UObject {
  KELVO_CLASS(ULevel, UObject)

 public:
  // The live actors it placed, its script actor last.
  std::vector<AActor*> GetActors() const;
  ALevelScriptActor* GetLevelScriptActor() const { return LevelScriptActor.Get(); }

  // Spawns the description's actors and its script actor into the world, each
  // placed by its own transform followed by the level's. An actor whose name
  // is taken in the world gets a unique name made from it.
  void SpawnActors(UWorld& World, const FLevelDescription& Description, const FTransform& LevelTransform);
  // Destroys what SpawnActors placed that still lives.
  void DestroyActors();
  // Hides the level's actors, or shows those it hid.
  void SetActorsHidden(bool bHidden);

 private:
  std::vector<TWeakObjectPtr<AActor>> Actors;
  // The actors SetActorsHidden hid, so that showing leaves hidden ones alone.
  std::vector<TWeakObjectPtr<AActor>> HiddenByLevel;
  TWeakObjectPtr<ALevelScriptActor> LevelScriptActor;
};
