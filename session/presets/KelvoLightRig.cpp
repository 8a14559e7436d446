/*
 * Holds a set of lights in two forms: live actors, listed weakly, and JSON entries that describe
 * them. Activating an inactive rig spawns a light from each usable entry; deactivating turns the
 * live lights back into entries and destroys them. Save refreshes the entries from the live lights
 * first, while Load replaces only the entries, for a later activation to spawn. Since an empty
 * list of live lights is ambiguous, bActive and bAllLightsRemoved together decide whether the
 * entries are kept or cleared.
 */
#include "session/presets/KelvoLightRig.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/framework/AssetLoading.h"
#include "engine/framework/DataTable.h"
#include "engine/framework/Engine.h"
#include "engine/framework/World.h"
#include "session/KelvoSubsystem.h"
#include "session/Serializer.h"
#include "session/lights/LightType.h"

KELVO_IMPLEMENT_CLASS(UKelvoLightRig, "KelvoLightRig", "/Script/KELVO")

namespace {

using FJsonArray = std::vector<TSharedPtr<FJsonValue>>;

// Deep copies, so that a serializer's document and the rig never share an entry.
FJsonArray CopyEntries(const FJsonArray& Entries) {
  FJsonArray Copy;
  Copy.reserve(Entries.size());
  for (const TSharedPtr<FJsonValue>& Entry : Entries) {
    // Only objects are cloned. Other entries are passed along as they are, keeping count and
    // order, and Activate skips them.
    const TSharedPtr<FJsonObject>* Object = nullptr;
    if (Entry && Entry->TryGetObject(Object) && *Object)
      Copy.push_back(std::make_shared<FJsonValueObject>((*Object)->Clone()));
    else
      Copy.push_back(Entry);
  }
  return Copy;
}

// A light the rig hands to the content: visible, colliding and ticking when its class ticks at all.
void EnableLight(AKelvoLight& Light) {
  Light.SetActorHiddenInGame(false);
  Light.SetActorEnableCollision(true);
  Light.SetActorTickEnabled(Light.PrimaryActorTick.bCanEverTick);
}

}  // namespace

UKelvoLightRig::UKelvoLightRig() {
  // Being a function static, the finder runs once, for the first rig constructed; later rigs reuse
  // its result.
  static const ConstructorHelpers::FObjectFinder<UDataTable> LightTypeTableFinder(LightTypeTablePath);
  LightTypeTable = LightTypeTableFinder.Object;
}

void UKelvoLightRig::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("CreateLight", &UKelvoLightRig::CreateLight);
  Class.AddMemberFunction("GetLightAt", &UKelvoLightRig::GetLightAt);
  Class.AddMemberFunction("GetLights", &UKelvoLightRig::GetLights);
  Class.AddMemberFunction("RemoveLight", &UKelvoLightRig::RemoveLight);
}

AKelvoLight* UKelvoLightRig::SpawnLight(const UObject* WorldContextObject, FName RowName) {
  const UGameEngine* Engine = GEngine();
  // Without an engine, the context object's own world serves instead.
  UWorld* World = Engine ? Engine->GetWorldFromContextObject(WorldContextObject)
                         : (WorldContextObject ? WorldContextObject->GetWorld() : nullptr);
  if (!World) {
    KELVO_LOG(LogKelvo, Warning, "SpawnLight: no world for the context object");
    return nullptr;
  }
  const FLightType* Row = LightTypeTable ? LightTypeTable->FindRow<FLightType>(RowName, "SpawnLight") : nullptr;
  UClass* LightClass = Row ? Row->Class.Get() : nullptr;
  // Without a class the world would spawn a bare AKelvoLight.
  if (!LightClass) return nullptr;
  AKelvoLight* Light = World->SpawnActor<AKelvoLight>(LightClass);
  if (!Light) return nullptr;
  // SaveLights writes this name as the entry's type, and Activate uses it to find the table row
  // again. It is moved only here, after the lookup is done with it.
  Light->LightTypeRowName = std::move(RowName);
  Lights.emplace_back(Light);
  // The rig has a light again, so an earlier removal of all lights no longer counts.
  bAllLightsRemoved = false;
  return Light;
}

AKelvoLight* UKelvoLightRig::CreateLight(const UObject* WorldContextObject, FName LightTypeTableRowName) {
  AKelvoLight* Light = SpawnLight(WorldContextObject, std::move(LightTypeTableRowName));
  if (Light) EnableLight(*Light);
  return Light;
}

// The index counts live lights only, so it can shift: once the second of three is destroyed, index
// 1 gives the former third.
AKelvoLight* UKelvoLightRig::GetLightAt(int32 Index) const {
  const std::vector<AKelvoLight*> Live = GetLights();
  if (Index < 0 || static_cast<std::size_t>(Index) >= Live.size()) return nullptr;
  return Live[static_cast<std::size_t>(Index)];
}

std::vector<AKelvoLight*> UKelvoLightRig::GetLights() const {
  // A light destroyed by someone else simply drops out.
  std::vector<AKelvoLight*> Live;
  Live.reserve(Lights.size());
  for (const TWeakObjectPtr<AKelvoLight>& Light : Lights)
    if (AKelvoLight* Alive = Light.Get()) Live.push_back(Alive);
  return Live;
}

void UKelvoLightRig::RemoveLight(AKelvoLight* Light) {
  if (!Light) return;
  const std::size_t Before = Lights.size();
  // Dead entries go too, so that an empty list afterwards really means no live light is left.
  std::erase_if(Lights, [Light](const TWeakObjectPtr<AKelvoLight>& Listed) {
    return Listed.HasSameObject(Light) || !Listed.IsValid();
  });
  // Lets SaveLights tell a rig emptied on purpose from one whose lights vanished some other way.
  if (bActive && Lights.size() < Before && Lights.empty()) bAllLightsRemoved = true;
  // Runs even for a light the rig does not list.
  DestroyLight(Light);
}

void UKelvoLightRig::DestroyLight(AKelvoLight* Light) const {
  // Filters out null, which Activate can pass for a listed light that is already gone.
  if (!IsValid(Light)) return;
  if (UWorld* World = GetWorld(); World && World->DestroyActor(Light)) return;
  // A rig outside the light's world still takes it down.
  Light->Destroy();
}

void UKelvoLightRig::SaveLights() {
  const std::vector<AKelvoLight*> Live = GetLights();
  if (Live.empty()) {
    // An inactive rig's entries are its only form; an active rig keeps them
    // unless the user removed every light.
    if (bActive && bAllLightsRemoved) LightEntries.clear();
    return;
  }
  // A temporary serializer lets each light write itself in the usual way; the resulting array is
  // then taken over as the entries.
  USerializer* Scratch = NewObject<USerializer>(this);
  {
    FSerializerArrayScope Array(*Scratch, "Lights");
    for (AKelvoLight* Light : Live) {
      const FSerializerScope Element(Array);
      // Written into the same object as the light's own fields, so one entry is enough to respawn
      // it.
      Scratch->WriteString("Type", Light->LightTypeRowName.ToString());
      Light->Save(Scratch);
    }
  }
  const FJsonArray* Saved = Scratch->ReadArray("Lights");
  // This copies shared pointers, which keep the entries alive after the scratch serializer is
  // discarded.
  LightEntries = Saved ? *Saved : FJsonArray();
  Scratch->MarkAsGarbage();
}

void UKelvoLightRig::Activate(bool bActivate) {
  if (!bActivate) {
    // Must come before the lights are destroyed and the flags reset, since it reads both. With the
    // flags cleared first, lights the user removed would return at the next activation.
    SaveLights();
    // The member list is emptied before the first light is destroyed, so anything that calls back
    // meanwhile finds no half-destroyed lights in it.
    for (const TWeakObjectPtr<AKelvoLight>& Light : std::exchange(Lights, {})) DestroyLight(Light.Get());
    bActive = false;
    bAllLightsRemoved = false;
    return;
  }
  // A second activation would otherwise spawn every entry again.
  if (bActive) return;
  bActive = true;
  bAllLightsRemoved = false;
  USerializer* Scratch = NewObject<USerializer>(this);
  // Over a copy: a content event may call back into the rig.
  for (const TSharedPtr<FJsonValue>& Entry : FJsonArray(LightEntries)) {
    const TSharedPtr<FJsonObject>* Object = nullptr;
    if (!Entry || !Entry->TryGetObject(Object) || !*Object) continue;
    // Makes the entry the root, so that both the type and the light's own Load read from it.
    Scratch->SetRootObject(*Object);
    FString Type;
    if (!Scratch->ReadString("Type", Type)) continue;
    AKelvoLight* Light = SpawnLight(CachedGameWorld.Get(), FName(Type));
    if (!Light) continue;
    Light->Load(Scratch);
    // Comes after Load, so the light is shown with its stored state.
    EnableLight(*Light);
  }
  Scratch->MarkAsGarbage();
}

void UKelvoLightRig::Save(USerializer* Serializer) {
  if (!Serializer) return;
  Serializer->WriteString("Name", Name);
  // Brings the entries up to date with the live lights before they are written.
  SaveLights();
  Serializer->GetCurrentObject()->SetArrayField("Lights", CopyEntries(LightEntries));
}

void UKelvoLightRig::Load(const USerializer* Serializer) {
  if (!Serializer) return;
  Serializer->ReadLocalizedString("Name", Name);
  // A missing array leaves the entries as they were, while an empty one clears them.
  if (const FJsonArray* Entries = Serializer->ReadArray("Lights")) LightEntries = CopyEntries(*Entries);
}
