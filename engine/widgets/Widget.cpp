#include "engine/widgets/Widget.h"

#include "engine/framework/Engine.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"

KELVO_IMPLEMENT_CLASS(UWidget, "Widget", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UUserWidget, "UserWidget", "/Script/UMG")

APlayerController* UUserWidget::GetOwningPlayer() const { return OwningPlayer.Get(); }

void UUserWidget::SetOwningPlayer(APlayerController* InOwningPlayer) { OwningPlayer = InOwningPlayer; }

UWorld* UUserWidget::GetWorld() const {
  const APlayerController* Player = GetOwningPlayer();
  return Player ? Player->GetWorld() : nullptr;
}

UGameInstance* UUserWidget::GetGameInstance() const {
  const UWorld* World = GetWorld();
  return World ? World->GetGameInstance() : nullptr;
}

UGameViewportClient* UUserWidget::GetViewportClient() const {
  if (const UGameInstance* GameInstance = GetGameInstance())
    if (UGameViewportClient* Client = GameInstance->GetGameViewportClient()) return Client;
  const UGameEngine* Engine = GEngine();
  return Engine ? Engine->GameViewport : nullptr;
}

void UUserWidget::AddToViewport(int32 ZOrder) {
  if (UGameViewportClient* Client = GetViewportClient()) Client->AddViewportWidgetContent(this, ZOrder);
}

bool UUserWidget::IsInViewport() const {
  const UGameViewportClient* Client = GetViewportClient();
  return Client && Client->IsInViewport(this);
}

void UUserWidget::RemoveFromParent() {
  if (UGameViewportClient* Client = GetViewportClient()) Client->RemoveViewportWidgetContent(this);
}

UUserWidget* CreateWidget(APlayerController* OwningPlayer, UClass* Class, FName Name) {
  if (!Class || !Class->IsChildOf(UUserWidget::StaticClass())) return nullptr;
  UObject* Outer = nullptr;
  if (OwningPlayer && OwningPlayer->GetWorld()) Outer = OwningPlayer->GetWorld()->GetGameInstance();
  UUserWidget* Widget = NewObject<UUserWidget>(Outer, Class, std::move(Name));
  if (!Widget) return nullptr;
  Widget->SetOwningPlayer(OwningPlayer);
  Widget->NativeOnInitialized();
  return Widget;
}
