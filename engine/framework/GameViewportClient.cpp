#include "engine/framework/GameViewportClient.h"

#include <algorithm>

#include "engine/framework/GameInstance.h"
#include "engine/framework/LocalPlayer.h"

KELVO_IMPLEMENT_CLASS(UGameViewportClient, "GameViewportClient", "/Script/Engine")

void UGameViewportClient::Init(UGameInstance* OwningGameInstance) { GameInstance = OwningGameInstance; }

UGameInstance* UGameViewportClient::GetGameInstance() const { return GameInstance.Get(); }

UWorld* UGameViewportClient::GetWorld() const {
  const UGameInstance* gameInstance = GetGameInstance();
  return gameInstance ? gameInstance->GetWorld() : nullptr;
}

std::vector<ULocalPlayer*> UGameViewportClient::GetLocalPlayers() const {
  const UGameInstance* gameInstance = GetGameInstance();
  return gameInstance ? gameInstance->GetLocalPlayers() : std::vector<ULocalPlayer*>();
}

void UGameViewportClient::LayoutPlayers() {
  struct FRect {
    FVector2D Origin, Size;
  };
  static constexpr FRect kLayouts[4][4] = {
      {{{0, 0}, {1, 1}}},
      {{{0, 0}, {1, 0.5}}, {{0, 0.5}, {1, 0.5}}},
      {{{0, 0}, {1, 0.5}}, {{0, 0.5}, {0.5, 0.5}}, {{0.5, 0.5}, {0.5, 0.5}}},
      {{{0, 0}, {0.5, 0.5}}, {{0.5, 0}, {0.5, 0.5}}, {{0, 0.5}, {0.5, 0.5}}, {{0.5, 0.5}, {0.5, 0.5}}},
  };
  const std::vector<ULocalPlayer*> players = GetLocalPlayers();
  if (players.empty()) return;
  const std::size_t layout = std::min<std::size_t>(players.size(), 4) - 1;
  for (std::size_t i = 0; i < players.size(); ++i) {
    // Players past the fourth have no share of the view.
    const FRect rect = i < 4 ? kLayouts[layout][i] : FRect{{0, 0}, {0, 0}};
    players[i]->Origin = rect.Origin;
    players[i]->Size = rect.Size;
  }
}

void UGameViewportClient::NotifyPlayerAdded(int32 PlayerIndex, ULocalPlayer* AddedPlayer) {
  (void)PlayerIndex;
  (void)AddedPlayer;
  LayoutPlayers();
}

void UGameViewportClient::NotifyPlayerRemoved(int32 PlayerIndex, ULocalPlayer* RemovedPlayer) {
  (void)PlayerIndex;
  (void)RemovedPlayer;
  LayoutPlayers();
}
