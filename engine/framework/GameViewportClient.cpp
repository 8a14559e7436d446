/*
 * Keeps the view's size, shares the view out among the local players and holds an ordered list of
 * widgets shown over it. Init supplies the game instance through which the world and the players
 * are looked up; without one those lookups give null or an empty list, and the layout does
 * nothing. A player joining or leaving reruns the whole layout. The game instance and the widgets
 * are held by weak pointers, so the client does not keep them alive and has to cope with entries
 * whose object is gone.
 */
#include "engine/framework/GameViewportClient.h"

#include <algorithm>

#include "engine/framework/GameInstance.h"
#include "engine/framework/LocalPlayer.h"
#include "engine/framework/Viewport.h"

KELVO_IMPLEMENT_CLASS(UGameViewportClient, "GameViewportClient", "/Script/Engine")

UGameViewportClient::UGameViewportClient() : SceneViewport(std::make_unique<FSceneViewport>(this)) {}

// Defaulted here, not in the header, because unique_ptr needs the complete FSceneViewport to
// delete it and the header only forward declares it.
UGameViewportClient::~UGameViewportClient() = default;

FViewport* UGameViewportClient::GetGameViewport() const { return SceneViewport.get(); }

void UGameViewportClient::SetViewportSize(const FVector2D& NewSize) {
  // Read before the store below, since the viewport's size follows ViewportSize; read later, it
  // would equal the new size and the event would never fire.
  const FIntPoint Before = SceneViewport->GetSizeXY();
  ViewportSize = NewSize;
  if (SceneViewport->GetSizeXY() != Before) FViewport::ViewportResizedEvent.Broadcast(SceneViewport.get(), 0);
}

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
  // The row is the player count minus one, the column the player's index; values are fractions of
  // the view. With three players the last takes row 2, column 2: in a 1280 by 720 view, 640 by 360
  // starting at (640, 360).
  static constexpr FRect kLayouts[4][4] = {
      {{{0, 0}, {1, 1}}},
      {{{0, 0}, {1, 0.5}}, {{0, 0.5}, {1, 0.5}}},
      {{{0, 0}, {1, 0.5}}, {{0, 0.5}, {0.5, 0.5}}, {{0.5, 0.5}, {0.5, 0.5}}},
      {{{0, 0}, {0.5, 0.5}}, {{0.5, 0}, {0.5, 0.5}}, {{0, 0.5}, {0.5, 0.5}}, {{0.5, 0.5}, {0.5, 0.5}}},
  };
  const std::vector<ULocalPlayer*> players = GetLocalPlayers();
  if (players.empty()) return;
  // Five players give min(5, 4) - 1 = 3, the quarters. The return above matters here: with no
  // players the unsigned subtraction would wrap.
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

void UGameViewportClient::AddViewportWidgetContent(UObject* Widget, int32 ZOrder) {
  // A widget is listed once. Adding it again changes nothing, even with another ZOrder; remove it
  // first to move it.
  if (!IsValid(Widget) || IsInViewport(Widget)) return;
  // Finds the first entry with a higher ZOrder, which keeps the list sorted: adding 5 to 0, 5, 9
  // inserts just before the 9.
  const auto At = std::upper_bound(ViewportWidgets.begin(), ViewportWidgets.end(), ZOrder,
                                   [](int32 Z, const FViewportWidget& Entry) { return Z < Entry.ZOrder; });
  ViewportWidgets.insert(At, FViewportWidget{TWeakObjectPtr<UObject>(Widget), ZOrder});
}

void UGameViewportClient::RemoveViewportWidgetContent(const UObject* Widget) {
  // A null Widget matches the entries whose widget no longer lives, so passing null drops those.
  std::erase_if(ViewportWidgets, [Widget](const FViewportWidget& Entry) { return Entry.Widget.Get() == Widget; });
}

std::vector<UObject*> UGameViewportClient::GetViewportWidgets() const {
  std::vector<UObject*> Out;
  for (const FViewportWidget& Entry : ViewportWidgets)
    if (UObject* Widget = Entry.Widget.Get()) Out.push_back(Widget);
  return Out;
}

bool UGameViewportClient::IsInViewport(const UObject* Widget) const {
  // Without the null test, a null Widget would match an entry whose widget is gone.
  return Widget && std::any_of(ViewportWidgets.begin(), ViewportWidgets.end(),
                               [Widget](const FViewportWidget& Entry) { return Entry.Widget.Get() == Widget; });
}
