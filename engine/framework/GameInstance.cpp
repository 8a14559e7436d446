/*
 * Keeps the list of local players and of registered objects, and carries the links to the world
 * and the viewport client. These are weak references, so an entry can go dead on its own and
 * lookups have to skip it. Creating and removing a player are mirror operations that both keep the
 * viewport client informed, and a failed creation is undone through the removal path.
 */
#include "engine/framework/GameInstance.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/LocalPlayer.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"

KELVO_IMPLEMENT_CLASS(UGameInstance, "GameInstance", "/Script/Engine")

UGameInstance::UGameInstance() : LocalPlayerClass(ULocalPlayer::StaticClass()) {}

UGameInstance::~UGameInstance() = default;

void UGameInstance::Init() { Subsystems.Initialize(this, UGameInstanceSubsystem::StaticClass()); }

void UGameInstance::Shutdown() {
  // A copy, because RemoveLocalPlayer erases from the member list. Going backwards, three live
  // players leave as 2, 1, 0, so no remaining player changes index on the way.
  const std::vector<ULocalPlayer*> players = GetLocalPlayers();
  for (auto it = players.rbegin(); it != players.rend(); ++it) RemoveLocalPlayer(*it);
  Subsystems.Deinitialize();
  // Moved out first, so the loop walks a list that registering or unregistering cannot change
  // under it.
  const std::vector<TWeakObjectPtr<UObject>> referenced = std::move(ReferencedObjects);
  ReferencedObjects.clear();
  for (const TWeakObjectPtr<UObject>& r : referenced)
    if (UObject* object = r.Get()) object->MarkAsGarbage();
  World.Reset();
}

UWorld* UGameInstance::GetWorld() const { return World.Get(); }
void UGameInstance::SetWorld(UWorld* world) { World = world; }
UGameViewportClient* UGameInstance::GetGameViewportClient() const { return ViewportClient.Get(); }
void UGameInstance::SetGameViewportClient(UGameViewportClient* viewportClient) { ViewportClient = viewportClient; }

std::vector<ULocalPlayer*> UGameInstance::GetLocalPlayers() const {
  std::vector<ULocalPlayer*> out;
  // Dead entries are skipped, so counts and indices refer to living players: with A, a dead entry
  // and C, index 1 is C.
  for (const TWeakObjectPtr<ULocalPlayer>& p : LocalPlayers)
    if (ULocalPlayer* player = p.Get()) out.push_back(player);
  return out;
}

ULocalPlayer* UGameInstance::GetLocalPlayerByIndex(int32 index) const {
  const std::vector<ULocalPlayer*> players = GetLocalPlayers();
  if (index < 0 || static_cast<std::size_t>(index) >= players.size()) return nullptr;
  return players[static_cast<std::size_t>(index)];
}

ULocalPlayer* UGameInstance::FindLocalPlayerFromControllerId(int32 controllerId) const {
  for (ULocalPlayer* p : GetLocalPlayers())
    if (p->GetControllerId() == controllerId) return p;
  return nullptr;
}

ULocalPlayer* UGameInstance::CreateLocalPlayer(int32 controllerId, FString& OutError, bool bSpawnPlayerController) {
  OutError.clear();
  UGameViewportClient* viewport = GetGameViewportClient();
  const int32 maxPlayers = viewport ? viewport->MaxSplitscreenPlayers : 1;
  // Any negative id asks for the lowest free one: with 0 and 2 taken, the search stops at 1. The
  // player limit below still applies.
  if (controllerId < 0) {
    controllerId = 0;
    while (FindLocalPlayerFromControllerId(controllerId)) ++controllerId;
  }
  if (FindLocalPlayerFromControllerId(controllerId)) {
    OutError = kelvo::str::Printf("A local player already exists for controller ID %d", controllerId);
  } else if (GetNumLocalPlayers() >= maxPlayers) {
    OutError = kelvo::str::Printf("Maximum number of players (%d) already created", maxPlayers);
  }
  if (!OutError.empty()) {
    KELVO_LOG(LogPlayerManagement, Log, "Local player creation failed: %s", OutError.c_str());
    return nullptr;
  }

  ULocalPlayer* player = NewObject<ULocalPlayer>(this, LocalPlayerClass);
  if (!player) {
    OutError = "The local player class cannot be made";
    return nullptr;
  }
  player->SetControllerId(controllerId);
  // Listed and announced before the controller is spawned, so code that runs during the spawn can
  // already find the player through this game instance.
  LocalPlayers.emplace_back(player);
  if (viewport) viewport->NotifyPlayerAdded(GetNumLocalPlayers() - 1, player);

  UWorld* world = GetWorld();
  // Without a world the request for a controller is passed over and the player is returned without
  // one.
  if (bSpawnPlayerController && world && !player->SpawnPlayActor(FString(), OutError, world)) {
    KELVO_LOG(LogPlayerManagement, Log, "Local player creation failed: %s", OutError.c_str());
    // Takes back the list entry and tells the viewport client, which has already heard of the
    // addition.
    RemoveLocalPlayer(player);
    return nullptr;
  }
  return player;
}

bool UGameInstance::RemoveLocalPlayer(ULocalPlayer* player) {
  const auto it = std::find_if(LocalPlayers.begin(), LocalPlayers.end(),
                               [&](const TWeakObjectPtr<ULocalPlayer>& p) { return p.HasSameObject(player); });
  // Null is turned away whatever the search found, since a dead entry might compare equal to it.
  if (!player || it == LocalPlayers.end()) return false;
  // Taken before the erase, which invalidates the iterator; the viewport client needs the position
  // the player had.
  const int32 index = static_cast<int32>(it - LocalPlayers.begin());
  if (APlayerController* controller = player->GetPlayerController()) {
    controller->Destroy();
    player->SetPlayerController(nullptr);
  }
  LocalPlayers.erase(it);
  // Sent once the player is off the list but before it is marked as garbage.
  if (UGameViewportClient* viewport = GetGameViewportClient()) viewport->NotifyPlayerRemoved(index, player);
  player->MarkAsGarbage();
  return true;
}

void UGameInstance::RegisterReferencedObject(UObject* object) {
  // Registrations are not counted: an object registered twice is gone after one
  // UnregisterReferencedObject.
  if (!IsValid(object) || IsReferencedObject(object)) return;
  // Dead entries are swept out on each addition, so they do not pile up over a long run.
  std::erase_if(ReferencedObjects, [](const TWeakObjectPtr<UObject>& r) { return !r.IsValid(); });
  ReferencedObjects.emplace_back(object);
}

void UGameInstance::UnregisterReferencedObject(UObject* object) {
  std::erase_if(ReferencedObjects,
                [&](const TWeakObjectPtr<UObject>& r) { return !r.IsValid() || r.HasSameObject(object); });
}

bool UGameInstance::IsReferencedObject(const UObject* object) const {
  return std::any_of(ReferencedObjects.begin(), ReferencedObjects.end(),
                     [&](const TWeakObjectPtr<UObject>& r) { return r.HasSameObject(object); });
}
