/*
 * Runs a world's actors from spawn through ticking to the end of play. Spawning makes and lists
 * the actor first and begins its play second, so a caller can set it up in between. The list holds
 * weak pointers, and the play and tick loops walk a copy from GetActors, because an actor's code
 * may spawn or destroy others meanwhile. BeginPlay and EndPlay each take effect once, and their
 * flags decide whether a finished spawn begins play at once.
 */
#include "engine/framework/World.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/GameMode.h"
#include "engine/framework/PlayerController.h"

KELVO_IMPLEMENT_CLASS(UWorld, "World", "/Script/Engine")

AActor* UWorld::SpawnActorOfClass(UClass* cls, const FTransform& transform, FName name) {
  AActor* actor = SpawnActorDeferred(cls, transform, std::move(name));
  FinishSpawningActor(actor);
  return actor;
}

void UWorld::FinishSpawningActor(AActor* actor) {
  // Before the world's BeginPlay nothing starts here; the actor waits in the list until BeginPlay
  // reaches it.
  if (IsValid(actor) && actor->GetWorld() == this && bBegunPlay && !bEndedPlay) actor->DispatchBeginPlay();
}

AActor* UWorld::SpawnActorDeferred(UClass* cls, const FTransform& transform, FName name) {
  if (!cls || !cls->IsChildOf(AActor::StaticClass())) return nullptr;
  if (!name.IsNone() && FUObjectArray::Get().FindObject(this, name)) {
    KELVO_LOG(LogSpawn, Warning, "An actor named %s already exists in %s", name.ToString().c_str(), GetName().c_str());
    return nullptr;
  }
  AActor* actor = NewObject<AActor>(this, cls, std::move(name));
  if (!actor) return nullptr;
  // From here on GetActors reports the actor, even to code run by its own initialisation.
  Actors.emplace_back(actor);
  actor->InitializeForSpawn(transform);
  actor->PostActorCreated();
  return actor;
}

bool UWorld::DestroyActor(AActor* actor) {
  if (!IsValid(actor) || actor->GetWorld() != this || actor->bBeingDestroyed) return false;
  actor->DispatchEndPlay(EEndPlayReason::Destroyed);
  actor->DestroyComponentsForActorDestroy();
  actor->bBeingDestroyed = true;
  // Also drops entries whose object is already gone, as PruneActors does.
  std::erase_if(Actors, [&](const TWeakObjectPtr<AActor>& a) { return a.HasSameObject(actor) || !a.IsValid(); });
  actor->MarkAsGarbage();
  return true;
}

void UWorld::PruneActors() {
  std::erase_if(Actors, [](const TWeakObjectPtr<AActor>& a) { return !a.IsValid(); });
}

std::vector<AActor*> UWorld::GetActors() const {
  std::vector<AActor*> out;
  out.reserve(Actors.size());
  for (const TWeakObjectPtr<AActor>& a : Actors)
    if (AActor* actor = a.Get(); actor && !actor->IsActorBeingDestroyed()) out.push_back(actor);
  return out;
}

UGameInstance* UWorld::GetGameInstance() const { return OwningGameInstance.Get(); }
void UWorld::SetGameInstance(UGameInstance* gameInstance) { OwningGameInstance = gameInstance; }
AGameModeBase* UWorld::GetAuthGameMode() const { return AuthorityGameMode.Get(); }
void UWorld::SetGameMode(AGameModeBase* gameMode) { AuthorityGameMode = gameMode; }
AGameStateBase* UWorld::GetGameState() const { return GameState.Get(); }
void UWorld::SetGameState(AGameStateBase* gameState) { GameState = gameState; }

std::vector<APlayerController*> UWorld::GetPlayerControllers() const { return GetActorsOfClass<APlayerController>(); }

APlayerController* UWorld::GetFirstPlayerController() const {
  for (AActor* a : GetActors())
    if (APlayerController* pc = Cast<APlayerController>(a)) return pc;
  return nullptr;
}

void UWorld::BeginPlay() {
  if (bBegunPlay) return;
  // Set before the loop because FinishSpawningActor reads it; set afterwards, actors spawned
  // meanwhile would not begin, since the loop's copy lacks them.
  bBegunPlay = true;
  // An actor spawned by another's BeginPlay begins in SpawnActor already.
  for (AActor* actor : GetActors()) actor->DispatchBeginPlay();
}

void UWorld::Tick(float DeltaSeconds) {
  DeltaTimeSeconds = DeltaSeconds;
  TimeSeconds += DeltaSeconds;
  ++FrameNumber;
  // Streaming goes first, so that actors it spawns now are in the list copied below.
  UpdateLevelStreaming();
  PruneActors();
  // Actors spawned during the tick wait for the next one; destroyed ones are skipped.
  for (AActor* actor : GetActors()) {
    // A deferred spawn that is not finished yet is listed but has not begun play, so it is passed
    // over.
    if (!IsValid(actor) || actor->IsActorBeingDestroyed() || !actor->HasActorBegunPlay()) continue;
    // This switch covers the actor's own tick alone; its components are asked separately below and
    // may tick without it.
    if (actor->IsActorTickEnabled()) actor->Tick(DeltaSeconds);
    // The actor's tick may have destroyed it or some of its components.
    if (!IsValid(actor) || actor->IsActorBeingDestroyed()) continue;
    for (UActorComponent* component : actor->GetComponents())
      if (IsValid(component) && component->IsRegistered() && component->HasBegunPlay() &&
          component->IsComponentTickEnabled())
        component->TickComponent(DeltaSeconds, LEVELTICK_All, &component->PrimaryComponentTick);
  }
}

void UWorld::EndPlay(EEndPlayReason reason) {
  if (bEndedPlay) return;
  // Set first, so that FinishSpawningActor no longer begins actors spawned by another's EndPlay.
  bEndedPlay = true;
  std::vector<AActor*> actors = GetActors();
  for (auto it = actors.rbegin(); it != actors.rend(); ++it)
    if (IsValid(*it)) (*it)->DispatchEndPlay(reason);
}
