#pragma once
// The headless widget tree: widgets are objects with a visibility; a user
// widget belongs to a player, owns the named child widgets of its tree and may
// be shown in the game viewport. Nothing is drawn: callers and tests read the
// state the content would see.

#include <vector>

#include "engine/core/Name.h"
#include "engine/delegates/Delegates.h"
#include "engine/object/Object.h"
#include "engine/object/WeakObjectPtr.h"
#include "engine/widgets/SlateTypes.h"

class APlayerController;
class UGameInstance;
class UGameViewportClient;
class UPanelSlot;
class UPanelWidget;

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
  virtual void RemoveFromParent();

  // The panel that holds the widget, and its slot there; null when none.
  UPanelWidget* GetParent() const;
  UPanelSlot* Slot = nullptr;

  void SetToolTipText(const FText& InText) { ToolTipText = InText; }
  const FText& GetToolTipText() const noexcept { return ToolTipText; }

  void SetCursor(EMouseCursor InCursor) {
    Cursor = InCursor;
    bOverride_Cursor = true;
  }
  EMouseCursor Cursor = EMouseCursor::Default;
  bool bOverride_Cursor = false;

  // Where the last layout put the widget; set by whoever lays it out.
  const FGeometry& GetCachedGeometry() const noexcept { return CachedGeometry; }
  void SetCachedGeometry(const FGeometry& InGeometry) { CachedGeometry = InGeometry; }

 private:
  ESlateVisibility Visibility = ESlateVisibility::Visible;
  FText ToolTipText;
  FGeometry CachedGeometry;
};

class UUserWidget : public UWidget {
  KELVO_CLASS(UUserWidget, UWidget)

 public:
  static void RegisterFunctions(UClass& Class);

  APlayerController* GetOwningPlayer() const;
  void SetOwningPlayer(APlayerController* InOwningPlayer);
  UWorld* GetWorld() const override;
  UGameInstance* GetGameInstance() const;

  // Builds the widget tree, fills the members bound to its children and runs
  // NativeOnInitialized. Only the first call does anything: later ones return
  // false, so a subclass's own initialisation runs once.
  virtual bool Initialize();
  bool IsInitialized() const noexcept { return bInitialized; }

  // Shown in the game viewport of the owning player's game instance.
  void AddToViewport(int32 ZOrder = 0);
  bool IsInViewport() const;
  void RemoveFromParent() override;
  void SetPositionInViewport(FVector2D Position, bool bRemoveDPIScale = true);
  void SetAnchorsInViewport(FAnchors Anchors) { ViewportAnchors = Anchors; }
  void SetAlignmentInViewport(FVector2D Alignment) { ViewportAlignment = Alignment; }
  FVector2D ViewportPosition{0, 0};
  bool bViewportPositionRemovesDPIScale = true;
  FAnchors ViewportAnchors;
  FVector2D ViewportAlignment{0, 0};

  // The visual tree is built when the widget is shown (in the viewport or in a
  // panel) and released when it leaves: pre-construct and construct run on
  // the way in, destruct on the way out.
  void BuildVisualTree();
  void ReleaseVisualTree();
  bool IsConstructed() const noexcept { return bConstructed; }

  // Input, as the viewport routes it. The base steps fire the content's events
  // of the same names; unimplemented ones leave the event unhandled.
  virtual FReply NativeOnMouseButtonDown(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent);
  virtual FReply NativeOnMouseButtonDoubleClick(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent);
  virtual void NativeOnMouseEnter(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent);
  virtual void NativeOnMouseLeave(const FPointerEvent& InMouseEvent);

  // The children of the tree, by name; null for a name the tree lacks.
  UWidget* GetWidgetFromName(const FName& Name) const;
  const std::vector<UWidget*>& GetTreeWidgets() const noexcept { return TreeWidgets; }
  UWidget* GetRootWidget() const noexcept { return RootWidget; }

  static constexpr const char* PreConstructEvent = "PreConstruct";
  static constexpr const char* ConstructEvent = "Construct";
  static constexpr const char* DestructEvent = "Destruct";

 protected:
  // The content lays out its children here (ConstructWidget, panels' AddChild).
  virtual void BuildWidgetTree() {}
  // Native bases fill their members from the tree here (BindWidget).
  virtual void BindWidgets() {}
  // Runs once, after the tree is built and bound: where widgets bind events.
  virtual void NativeOnInitialized() {}
  // Runs before the visual tree is built.
  virtual void RebuildWidget() {}
  virtual void NativePreConstruct();
  virtual void NativeConstruct();
  virtual void NativeDestruct();

  // A child of the tree named `Name`, made of `Class` (T when null).
  template <class T>
  T* ConstructWidget(FName Name, UClass* Class = nullptr);
  void SetRootWidget(UWidget* InRoot) { RootWidget = InRoot; }
  // Member := the tree's child of that name when it is a T; null otherwise.
  template <class T>
  void BindWidget(T*& Member, const FName& Name) const {
    Member = Cast<T>(GetWidgetFromName(Name));
  }

 private:
  UWidget* AddTreeWidget(UClass* Class, FName Name);
  UGameViewportClient* GetViewportClient() const;
  TWeakObjectPtr<APlayerController> OwningPlayer;
  std::vector<UWidget*> TreeWidgets;
  UWidget* RootWidget = nullptr;
  bool bInitialized = false;
  bool bConstructed = false;
};

template <class T>
T* UUserWidget::ConstructWidget(FName Name, UClass* Class) {
  return Cast<T>(AddTreeWidget(Class ? Class : T::StaticClass(), std::move(Name)));
}

// A widget of `Class` (a UUserWidget class) owned by `OwningPlayer`; null for
// a missing or unsuitable class.
UUserWidget* CreateWidget(APlayerController* OwningPlayer, UClass* Class, FName Name = NAME_None);

template <class T>
T* CreateWidget(APlayerController* OwningPlayer, UClass* Class = nullptr, FName Name = NAME_None) {
  return Cast<T>(CreateWidget(OwningPlayer, Class ? Class : T::StaticClass(), std::move(Name)));
}

// A user widget of `Class` inside `OwningWidget` (its outer), for the same
// player; null for a missing or unsuitable class.
UUserWidget* CreateWidgetInstance(UWidget& OwningWidget, UClass* Class, FName Name = NAME_None);

// Handler binding by name: an earlier binding of the same function is removed
// first, so a handler is never bound twice.
template <class Delegate>
void RebindDynamic(Delegate& Event, UObject* Object, const FName& FunctionName, bool bBind = true) {
  Event.RemoveDynamic(Object, FunctionName);
  if (bBind) Event.AddDynamic(Object, FunctionName);
}
