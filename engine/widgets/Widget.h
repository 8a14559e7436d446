#pragma once
// The headless widget tree: widgets are objects with a visibility; a user
// widget belongs to a player and may be shown in the game viewport. Nothing
// is drawn: callers and tests read the state the content would see.

#include "engine/core/Name.h"
#include "engine/object/Object.h"
#include "engine/object/WeakObjectPtr.h"

class APlayerController;
class UGameInstance;
class UGameViewportClient;

enum class ESlateVisibility : uint8 { Visible, Collapsed, Hidden, HitTestInvisible, SelfHitTestInvisible };

class UWidget : public UObject {
  KELVO_CLASS(UWidget, UObject)

 public:
  ESlateVisibility GetVisibility() const noexcept { return Visibility; }
  virtual void SetVisibility(ESlateVisibility InVisibility) { Visibility = InVisibility; }
  bool IsVisible() const noexcept {
    return Visibility != ESlateVisibility::Collapsed && Visibility != ESlateVisibility::Hidden;
  }
  // Takes the widget out of whatever shows it.
  virtual void RemoveFromParent() {}

 private:
  ESlateVisibility Visibility = ESlateVisibility::Visible;
};

class UUserWidget : public UWidget {
  KELVO_CLASS(UUserWidget, UWidget)

 public:
  APlayerController* GetOwningPlayer() const;
  void SetOwningPlayer(APlayerController* InOwningPlayer);
  UWorld* GetWorld() const override;
  UGameInstance* GetGameInstance() const;

  // Shown in the game viewport of the owning player's game instance.
  void AddToViewport(int32 ZOrder = 0);
  bool IsInViewport() const;
  void RemoveFromParent() override;

  // Runs once, when CreateWidget has set the owner: where content widgets
  // find their parts and bind their events.
  virtual void NativeOnInitialized() {}

 private:
  UGameViewportClient* GetViewportClient() const;
  TWeakObjectPtr<APlayerController> OwningPlayer;
};

// A widget of `Class` (a UUserWidget class) owned by `OwningPlayer`; null for
// a missing or unsuitable class.
UUserWidget* CreateWidget(APlayerController* OwningPlayer, UClass* Class, FName Name = NAME_None);

template <class T>
T* CreateWidget(APlayerController* OwningPlayer, UClass* Class = nullptr, FName Name = NAME_None) {
  return Cast<T>(CreateWidget(OwningPlayer, Class ? Class : T::StaticClass(), std::move(Name)));
}
