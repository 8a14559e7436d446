#pragma once
// UWorld: the actors of the running game, the game mode and state, and the
// clock that ticks them.

#include "engine/framework/CollisionQueryParams.h"
#include "engine/framework/SceneComponent.h"
#include <memory>
#include <utility>
#include <vector>

#include "engine/framework/Actor.h"
#include "engine/framework/JsonAsset.h"

class AGameModeBase;
class AGameStateBase;
class APlayerController;
class UGameInstance;
class ULevelStreaming;
struct FLevelDescription;

// A world is also what a level asset loads as: its file describes a level
// that streaming levels spawn into the running world.
class UWorld : public UObject, public IJsonAsset {
  KELVO_CLASS(UWorld, UObject)

 public:
  UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }

  // Spawns an actor of `cls` (T or a class derived from it; null means T) with
  // the name given or a unique one. Once play has begun the actor begins play
  // before this returns. Null for an unsuitable class or a name already taken.
  // Without a transform the root is placed at the origin, unrotated.
  template <class T = AActor>
  T* SpawnActor(UClass* cls = nullptr, FName name = NAME_None) {
    return SpawnActor<T>(cls, FTransform::Identity(), std::move(name));
  }
  // The transform places the root component: its location and rotation, and
  // its scale multiplied with the root's own.
  template <class T = AActor>
  T* SpawnActor(UClass* cls, const FTransform& transform, FName name = NAME_None) {
    if (!cls) cls = T::StaticClass();
    if (!cls->IsChildOf(T::StaticClass())) return nullptr;
    return static_cast<T*>(SpawnActorOfClass(cls, transform, std::move(name)));
  }
  template <class T = AActor>
  T* SpawnActor(UClass* cls, const FVector& location, const FRotator& rotation, FName name = NAME_None) {
    return SpawnActor<T>(cls, FTransform(rotation, location), std::move(name));
  }
  AActor* SpawnActorOfClass(UClass* cls, FName name = NAME_None) {
    return SpawnActorOfClass(cls, FTransform::Identity(), std::move(name));
  }
  AActor* SpawnActorOfClass(UClass* cls, const FTransform& transform, FName name = NAME_None);
  // A spawn whose play waits for FinishSpawningActor, so that the caller can
  // set the actor up first (a level places all its actors before any begins).
  AActor* SpawnActorDeferred(UClass* cls, const FTransform& transform, FName name = NAME_None);
  void FinishSpawningActor(AActor* actor);

  // Ends the actor's play, takes it out of the world and marks it as garbage.
  // False when it is not an actor of this world.
  bool DestroyActor(AActor* actor);

  // Live actors in spawn order.
  std::vector<AActor*> GetActors() const;
  template <class T>
  std::vector<T*> GetActorsOfClass() const {
    std::vector<T*> out;
    for (AActor* a : GetActors())
      if (T* t = Cast<T>(a)) out.push_back(t);
    return out;
  }

  // The nearest blocking hit of the segment on the colliding primitive
  // components of the world's actors.
  bool LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                ECollisionChannel TraceChannel,
                                const FCollisionQueryParams& Params = FCollisionQueryParams()) const;

  UGameInstance* GetGameInstance() const;
  void SetGameInstance(UGameInstance* gameInstance);
  AGameModeBase* GetAuthGameMode() const;
  void SetGameMode(AGameModeBase* gameMode);
  AGameStateBase* GetGameState() const;
  void SetGameState(AGameStateBase* gameState);

  // Player controllers in spawn order.
  std::vector<APlayerController*> GetPlayerControllers() const;
  APlayerController* GetFirstPlayerController() const;
  int32 GetNumPlayerControllers() const { return static_cast<int32>(GetPlayerControllers().size()); }

  // Starts play: every actor begins play in spawn order; later spawns begin at once.
  void BeginPlay();
  bool HasBegunPlay() const noexcept { return bBegunPlay; }
  // Ticks the actors that can tick and have begun play, in spawn order; each
  // actor's ticking components follow it.
  void Tick(float DeltaSeconds);
  // Ends play of every actor, the last spawned first.
  void EndPlay(EEndPlayReason reason);

  // Streaming levels, updated at the start of each tick; a level leaves the
  // list once it is unloaded and asked to be removed.
  void AddStreamingLevel(ULevelStreaming* StreamingLevel);
  std::vector<ULevelStreaming*> GetStreamingLevels() const;

  // As a level asset.
  bool LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) override;
  std::shared_ptr<const FLevelDescription> GetLevelDescription() const { return LevelDescription; }

  double GetTimeSeconds() const noexcept { return TimeSeconds; }
  float GetDeltaSeconds() const noexcept { return DeltaTimeSeconds; }
  uint64 GetFrameNumber() const noexcept { return FrameNumber; }

 private:
  void PruneActors();
  void UpdateLevelStreaming();

  std::vector<TWeakObjectPtr<AActor>> Actors;
  std::vector<TWeakObjectPtr<ULevelStreaming>> StreamingLevels;
  std::shared_ptr<const FLevelDescription> LevelDescription;
  TWeakObjectPtr<UGameInstance> OwningGameInstance;
  TWeakObjectPtr<AGameModeBase> AuthorityGameMode;
  TWeakObjectPtr<AGameStateBase> GameState;
  bool bBegunPlay = false;
  bool bEndedPlay = false;
  double TimeSeconds = 0;
  float DeltaTimeSeconds = 0;
  uint64 FrameNumber = 0;
};
