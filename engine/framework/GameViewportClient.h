#pragma once
// UGameViewportClient: the game's view. Headless here: it has a size, splits
// it between the local players and ticks once a frame.

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"
#include "engine/object/WeakObjectPtr.h"

class FCanvas;
class FSceneViewport;
class FViewport;
class UGameInstance;
class ULocalPlayer;

class UGameViewportClient : public UObject {
  KELVO_CLASS(UGameViewportClient, UObject)

 public:
  UGameViewportClient();
  ~UGameViewportClient() override;

  virtual void Init(UGameInstance* OwningGameInstance);
  UGameInstance* GetGameInstance() const;
  UWorld* GetWorld() const override;

  // The game instance's local players.
  std::vector<ULocalPlayer*> GetLocalPlayers() const;

  // Sets each local player's Origin and Size: one player has the whole view,
  // two split it top and bottom, three give the first the top half, four share
  // it in quarters.
  virtual void LayoutPlayers();
  virtual void Tick(float DeltaSeconds) { (void)DeltaSeconds; }

  // Draws the views into InViewport through SceneCanvas; the base draws
  // nothing, leaving the canvas black.
  virtual void Draw(FViewport* InViewport, FCanvas* SceneCanvas) { (void)InViewport, (void)SceneCanvas; }
  // The game window's viewport; it lives as long as the client.
  FViewport* GetGameViewport() const;

  virtual void NotifyPlayerAdded(int32 PlayerIndex, ULocalPlayer* AddedPlayer);
  virtual void NotifyPlayerRemoved(int32 PlayerIndex, ULocalPlayer* RemovedPlayer);

  void GetViewportSize(FVector2D& OutViewportSize) const { OutViewportSize = ViewportSize; }
  FVector2D GetViewportSize() const { return ViewportSize; }
  // There is no window: the size is whatever the program (or a test) says.
  // When the game viewport's whole-pixel size changes, FViewport's
  // ViewportResizedEvent tells it.
  void SetViewportSize(const FVector2D& NewSize);

  int32 MaxSplitscreenPlayers = 4;

  // The title of the game window. Whoever opens the window marks it shown
  // and shows the title as it changes; without a window a title is kept but
  // shown nowhere.
  void SetWindowTitle(const FString& Title) { WindowTitle = Title; }
  const FString& GetWindowTitle() const noexcept { return WindowTitle; }
  void SetHasGameWindow(bool bHas) noexcept { bHasGameWindow = bHas; }
  bool HasGameWindow() const noexcept { return bHasGameWindow; }

  // Widgets shown over the view, lowest Z order first (ties in the order added).
  void AddViewportWidgetContent(UObject* Widget, int32 ZOrder = 0);
  void RemoveViewportWidgetContent(const UObject* Widget);
  void RemoveAllViewportWidgets() { ViewportWidgets.clear(); }
  std::vector<UObject*> GetViewportWidgets() const;
  bool IsInViewport(const UObject* Widget) const;

 private:
  struct FViewportWidget {
    TWeakObjectPtr<UObject> Widget;
    int32 ZOrder = 0;
  };
  std::vector<FViewportWidget> ViewportWidgets;
  TWeakObjectPtr<UGameInstance> GameInstance;
  std::unique_ptr<FSceneViewport> SceneViewport;
  FVector2D ViewportSize{1280, 720};
  FString WindowTitle;
  bool bHasGameWindow = false;
};
