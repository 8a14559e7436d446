/*
 * Turns a level asset's JSON into a description, and a description into actors in a world.
 * UWorld::LoadAsset parses the file once and keeps the result as shared, read-only data; ULevel
 * later spawns from such a description, then hides, shows and destroys what it placed. Parsing is
 * all or nothing: the first bad entry rejects the whole level with a reason. Spawning is lenient:
 * an actor that fails is logged and the rest go on. ULevel holds its actors weakly, so those
 * destroyed elsewhere drop out of its lists.
 */
#include "engine/framework/Level.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/framework/AssetLoading.h"
#include "engine/framework/LevelScriptActor.h"
#include "engine/framework/World.h"

KELVO_IMPLEMENT_CLASS(ULevel, "Level", "/Script/Engine")

namespace {

// [a, b, c] of numbers; false when the field is there with another shape.
bool ReadTriple(const FJsonObject& Json, const FString& Key, double (&Out)[3]) {
  // A missing field is a success that leaves Out alone, so the caller's defaults stand, such as a
  // scale of 1, 1, 1.
  const TSharedPtr<FJsonValue> Field = Json.TryGetField(Key);
  if (!Field) return true;
  const std::vector<TSharedPtr<FJsonValue>>* Elements = nullptr;
  if (!Field->TryGetArray(Elements) || Elements->size() != 3) return false;
  for (std::size_t Index = 0; Index < 3; ++Index) {
    const TSharedPtr<FJsonValue>& Element = (*Elements)[Index];
    // Only JSON numbers count, whatever else TryGetNumber might convert. On failure Out may be
    // half written: [1, "a", 3] leaves 1 in the first slot, so callers must discard it.
    if (!Element || Element->Type != EJson::Number || !Element->TryGetNumber(Out[Index])) return false;
  }
  return true;
}

// Out is filled step by step and is complete only when this returns true. Each failing path sets
// OutError, which ParseLevelDescription relies on.
bool ReadActor(const FJsonValue& Value, FLevelActorDescription& Out, FString& OutError) {
  const TSharedPtr<FJsonObject>* Object = nullptr;
  if (!Value.TryGetObject(Object) || !*Object) {
    OutError = "an actor entry is not an object";
    return false;
  }
  const FJsonObject& Json = **Object;
  FString ClassPath;
  if (!Json.TryGetStringField("Class", ClassPath)) {
    OutError = "an actor entry has no \"Class\"";
    return false;
  }
  // The base class passed here is what keeps classes other than actors out of a level.
  Out.Class = StaticLoadClass(AActor::StaticClass(), ClassPath);
  if (!Out.Class) {
    OutError = "\"" + ClassPath + "\" is not an actor class";
    return false;
  }
  FString Name;
  // Presence and type are tested apart, so a missing name is fine but a name of the wrong type
  // rejects the entry.
  if (Json.HasField("Name") && !Json.TryGetStringField("Name", Name)) {
    OutError = "an actor's \"Name\" is not a string";
    return false;
  }
  // A missing name and an empty one both become None, which SpawnActors passes on without a clash
  // check.
  Out.Name = Name.empty() ? FName() : FName(Name);
  double Location[3] = {0, 0, 0};
  double Rotation[3] = {0, 0, 0};
  double Scale[3] = {1, 1, 1};
  if (!ReadTriple(Json, "Location", Location) || !ReadTriple(Json, "Rotation", Rotation) ||
      !ReadTriple(Json, "Scale", Scale)) {
    OutError = "an actor's \"Location\", \"Rotation\" or \"Scale\" is not three numbers";
    return false;
  }
  Out.Transform = FTransform(FRotator(Rotation[0], Rotation[1], Rotation[2]),
                             FVector(Location[0], Location[1], Location[2]), FVector(Scale[0], Scale[1], Scale[2]));
  return true;
}

}  // namespace

namespace kelvo::level {

TOptional<FLevelDescription> ParseLevelDescription(const FJsonObject& Json, FString& OutError) {
  FLevelDescription Description;
  Description.LevelScriptClass = ALevelScriptActor::StaticClass();
  // The default script class serves only when the field is absent. A class that is named but
  // cannot be resolved rejects the level instead of falling back.
  if (Json.HasField("LevelScriptClass")) {
    FString ScriptPath;
    Json.TryGetStringField("LevelScriptClass", ScriptPath);
    Description.LevelScriptClass = StaticLoadClass(ALevelScriptActor::StaticClass(), ScriptPath);
    if (!Description.LevelScriptClass) {
      OutError = "\"LevelScriptClass\" names no level script class";
      return std::nullopt;
    }
  }
  if (Json.HasField("Actors")) {
    const std::vector<TSharedPtr<FJsonValue>>* Entries = nullptr;
    if (!Json.TryGetArrayField("Actors", Entries)) {
      OutError = "\"Actors\" is not an array";
      return std::nullopt;
    }
    Description.Actors.reserve(Entries->size());
    for (const TSharedPtr<FJsonValue>& Entry : *Entries) {
      FLevelActorDescription Actor;
      if (!Entry || !ReadActor(*Entry, Actor, OutError)) {
        // ReadActor always leaves a reason, so an empty OutError means the entry itself was null.
        // This needs the caller to pass in an empty string, as LoadAsset does.
        if (OutError.empty()) OutError = "an actor entry is empty";
        return std::nullopt;
      }
      Description.Actors.push_back(std::move(Actor));
    }
  }
  return Description;
}

}  // namespace kelvo::level

// Builds a new list in spawn order, so a caller can loop over it while the level's own list
// changes.
std::vector<AActor*> ULevel::GetActors() const {
  std::vector<AActor*> Out;
  Out.reserve(Actors.size());
  for (const TWeakObjectPtr<AActor>& Actor : Actors)
    if (AActor* Live = Actor.Get(); Live && !Live->IsActorBeingDestroyed()) Out.push_back(Live);
  return Out;
}

void ULevel::SpawnActors(UWorld& World, const FLevelDescription& Description, const FTransform& LevelTransform) {
  FUObjectArray& Objects = FUObjectArray::Get();
  const auto Spawn = [&](UClass* Class, const FName& Name, const FTransform& Local) -> AActor* {
    // Two instances of one level may stand in the same world.
    const FName Unique =
        (Name.IsNone() || !Objects.FindObject(&World, Name)) ? Name : Objects.MakeUniqueName(Class, Name, &World);
    // Deferred, so the actor exists but its play has not begun. The order of the product matters:
    // the actor's transform applies first, then the level's. Without rotation or scale, an actor
    // at (100, 0, 0) in a level at (0, 50, 0) stands at (100, 50, 0).
    AActor* Actor = World.SpawnActorDeferred(Class, Local * LevelTransform, Unique);
    // Recorded at once, because the finishing loop at the end reaches the actors through this
    // list.
    if (Actor) Actors.emplace_back(Actor);
    return Actor;
  };
  for (const FLevelActorDescription& Entry : Description.Actors)
    if (!Spawn(Entry.Class, Entry.Name, Entry.Transform))
      KELVO_LOG(LogStreaming, Warning, "Level %s could not spawn an actor of %s", GetName().c_str(),
                Entry.Class->GetName().c_str());
  UClass* ScriptClass = Description.LevelScriptClass ? Description.LevelScriptClass : ALevelScriptActor::StaticClass();
  if (auto* Script = Cast<ALevelScriptActor>(Spawn(ScriptClass, FName(), LevelTransform))) {
    // Set before FinishSpawningActor runs, so GetLevel already works when the script begins play.
    Script->Level = this;
    LevelScriptActor = Script;
  }
  // Play begins once the whole level stands, its script last.
  for (AActor* Actor : GetActors()) World.FinishSpawningActor(Actor);
}

void ULevel::DestroyActors() {
  const std::vector<AActor*> Live = GetActors();
  // Goes from back to front, so the script actor, spawned last, is destroyed before the actors it
  // may refer to.
  for (auto It = Live.rbegin(); It != Live.rend(); ++It)
    if (UWorld* World = (*It)->GetWorld()) World->DestroyActor(*It);
  Actors.clear();
  HiddenByLevel.clear();
  LevelScriptActor.Reset();
}

void ULevel::SetActorsHidden(bool bHidden) {
  if (bHidden) {
    for (AActor* Actor : GetActors()) {
      // An actor hidden by someone else is not recorded, so showing the level leaves it hidden. A
      // second hide also records nothing new, as the first already hid them.
      if (Actor->IsHidden()) continue;
      Actor->SetActorHiddenInGame(true);
      HiddenByLevel.emplace_back(Actor);
    }
    return;
  }
  // Touches only the recorded actors, so showing a level that was never hidden does nothing, as on
  // its first showing after a load.
  for (const TWeakObjectPtr<AActor>& Actor : HiddenByLevel)
    if (AActor* Live = Actor.Get()) Live->SetActorHiddenInGame(false);
  HiddenByLevel.clear();
}

// The level-asset side of a world: the loader makes a world for a "World" file.
bool UWorld::LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) {
  FString Error;
  TOptional<FLevelDescription> Parsed = kelvo::level::ParseLevelDescription(Json, Error);
  if (!Parsed) {
    KELVO_LOG(LogStreaming, Warning, "Level asset %s: %s", Context.Filename.c_str(), Error.c_str());
    return false;
  }
  // Shared and const, so several streaming instances can spawn from one description. A failed
  // parse returns earlier and leaves any previous description in place.
  LevelDescription = std::make_shared<const FLevelDescription>(std::move(*Parsed));
  return true;
}
