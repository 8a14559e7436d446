/*
 * Creates user widgets, builds their trees and moves them in and out of the viewport or a panel.
 * Creation sets the player and calls Initialize, which makes the tree children, binds them and
 * runs the one-time hook. Showing a widget later constructs it and taking it away destructs it,
 * and this pair may repeat. World, game instance and viewport client are looked up from the owning
 * player first, with fallbacks.
 */
#include "engine/widgets/Widget.h"

#include "engine/framework/Engine.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"
#include "engine/image/Texture.h"
#include "engine/widgets/Panels.h"

KELVO_IMPLEMENT_CLASS(UWidget, "Widget", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UUserWidget, "UserWidget", "/Script/UMG")

FSlateBrush MakeBrushFromTexture(UTexture2D* Texture, int32 Width, int32 Height) {
  FSlateBrush Brush;
  Brush.ResourceObject = Texture;
  if (Texture) {
    // Each side falls back by itself: width 64 and height 0 on a 256 by 128 texture give 64 by
    // 128. A null texture keeps the brush's default size.
    Brush.ImageSize = FVector2D(Width > 0 ? Width : Texture->GetSizeX(), Height > 0 ? Height : Texture->GetSizeY());
  }
  return Brush;
}

// ---------------------------------------------------------------- UWidget

UPanelWidget* UWidget::GetParent() const { return Slot ? Slot->Parent : nullptr; }

void UWidget::RemoveFromParent() {
  if (UPanelWidget* Parent = GetParent()) Parent->RemoveChild(this);
}

// ---------------------------------------------------------------- UUserWidget

void UUserWidget::RegisterFunctions(UClass& Class) { (void)Class; }

APlayerController* UUserWidget::GetOwningPlayer() const { return OwningPlayer.Get(); }

void UUserWidget::SetOwningPlayer(APlayerController* InOwningPlayer) { OwningPlayer = InOwningPlayer; }

UWorld* UUserWidget::GetWorld() const {
  if (const APlayerController* Player = GetOwningPlayer()) return Player->GetWorld();
  return UWidget::GetWorld();
}

UGameInstance* UUserWidget::GetGameInstance() const {
  const UWorld* World = GetWorld();
  return World ? World->GetGameInstance() : nullptr;
}

bool UUserWidget::Initialize() {
  if (bInitialized) return false;
  // Set before the work, so a nested call returns false. Binding looks children up by name, so the
  // tree must exist first, and NativeOnInitialized may use the bound members.
  bInitialized = true;
  BuildWidgetTree();
  BindWidgets();
  NativeOnInitialized();
  return true;
}

UWidget* UUserWidget::AddTreeWidget(UClass* Class, FName Name) {
  if (!Class || !Class->IsChildOf(UWidget::StaticClass())) return nullptr;
  UWidget* Widget = nullptr;
  if (Class->IsChildOf(UUserWidget::StaticClass())) {
    // A nested user widget needs the creation path that passes on the player and initialises it;
    // NewObject alone would leave its tree unbuilt.
    Widget = CreateWidgetInstance(*this, Class, Name);
  } else {
    Widget = NewObject<UWidget>(this, Class, Name);
  }
  if (Widget) TreeWidgets.push_back(Widget);
  return Widget;
}

UWidget* UUserWidget::GetWidgetFromName(const FName& Name) const {
  // With a repeated name the child added first wins; children no longer valid are skipped.
  for (UWidget* Widget : TreeWidgets)
    if (::IsValid(Widget) && Widget->GetFName() == Name) return Widget;
  return nullptr;
}

UGameViewportClient* UUserWidget::GetViewportClient() const {
  if (const UGameInstance* GameInstance = GetGameInstance())
    if (UGameViewportClient* Client = GameInstance->GetGameViewportClient()) return Client;
  const UGameEngine* Engine = GEngine();
  return Engine ? Engine->GameViewport : nullptr;
}

void UUserWidget::AddToViewport(int32 ZOrder) {
  // Without a client nothing happens and the widget is not constructed. A second call cannot
  // construct twice, as BuildVisualTree returns early.
  if (UGameViewportClient* Client = GetViewportClient()) {
    Client->AddViewportWidgetContent(this, ZOrder);
    BuildVisualTree();
  }
}

bool UUserWidget::IsInViewport() const {
  const UGameViewportClient* Client = GetViewportClient();
  return Client && Client->IsInViewport(this);
}

void UUserWidget::RemoveFromParent() {
  // The viewport case releases the visual tree here; for a panel, RemoveChild does it.
  if (IsInViewport()) {
    if (UGameViewportClient* Client = GetViewportClient()) Client->RemoveViewportWidgetContent(this);
    ReleaseVisualTree();
    return;
  }
  UWidget::RemoveFromParent();
}

void UUserWidget::SetPositionInViewport(FVector2D Position, bool bRemoveDPIScale) {
  ViewportPosition = Position;
  bViewportPositionRemovesDPIScale = bRemoveDPIScale;
}

void UUserWidget::BuildVisualTree() {
  if (bConstructed) return;
  bConstructed = true;
  RebuildWidget();
  NativePreConstruct();
  NativeConstruct();
}

void UUserWidget::ReleaseVisualTree() {
  if (!bConstructed) return;
  // Cleared so that showing the widget again constructs it afresh, while Initialize stays done.
  bConstructed = false;
  NativeDestruct();
}

void UUserWidget::NativePreConstruct() { CallFunctionByName<void(bool)>(PreConstructEvent, false); }
void UUserWidget::NativeConstruct() { CallFunctionByName<void()>(ConstructEvent); }
void UUserWidget::NativeDestruct() { CallFunctionByName<void()>(DestructEvent); }

FReply UUserWidget::NativeOnMouseButtonDown(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent) {
  // No result from the content's event counts as unhandled, so the input goes on to the enclosing
  // widgets.
  return CallFunctionByName<FReply(FGeometry, FPointerEvent)>("OnMouseButtonDown", InGeometry, InMouseEvent)
      .value_or(FReply::Unhandled());
}

FReply UUserWidget::NativeOnMouseButtonDoubleClick(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent) {
  return CallFunctionByName<FReply(FGeometry, FPointerEvent)>("OnMouseButtonDoubleClick", InGeometry, InMouseEvent)
      .value_or(FReply::Unhandled());
}

void UUserWidget::NativeOnMouseEnter(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent) {
  CallFunctionByName<void(FGeometry, FPointerEvent)>("OnMouseEnter", InGeometry, InMouseEvent);
}

void UUserWidget::NativeOnMouseLeave(const FPointerEvent& InMouseEvent) {
  CallFunctionByName<void(FPointerEvent)>("OnMouseLeave", InMouseEvent);
}

// ---------------------------------------------------------------- creation

namespace {

UUserWidget* MakeUserWidget(UObject* Outer, APlayerController* OwningPlayer, UClass* Class, FName Name) {
  if (!Class || !Class->IsChildOf(UUserWidget::StaticClass())) return nullptr;
  UUserWidget* Widget = NewObject<UUserWidget>(Outer, Class, std::move(Name));
  if (!Widget) return nullptr;
  // The player must be set before Initialize: user widgets made while the tree is built find it by
  // walking their outers.
  Widget->SetOwningPlayer(OwningPlayer);
  Widget->Initialize();
  return Widget;
}

}  // namespace

UUserWidget* CreateWidget(APlayerController* OwningPlayer, UClass* Class, FName Name) {
  UObject* Outer = nullptr;
  if (OwningPlayer && OwningPlayer->GetWorld()) Outer = OwningPlayer->GetWorld()->GetGameInstance();
  return MakeUserWidget(Outer, OwningPlayer, Class, std::move(Name));
}

UUserWidget* CreateWidgetInstance(UWidget& OwningWidget, UClass* Class, FName Name) {
  APlayerController* Player = nullptr;
  // Goes outwards to the nearest user widget that has a player, passing those without. A list view
  // in a user widget's tree thus gives its entries that widget's player.
  for (UObject* O = &OwningWidget; O && !Player; O = O->GetOuter())
    if (auto* User = Cast<UUserWidget>(O)) Player = User->GetOwningPlayer();
  return MakeUserWidget(&OwningWidget, Player, Class, std::move(Name));
}
