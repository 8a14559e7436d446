/*
 * Links panels to their children through slot objects: the panel keeps an ordered slot list, and
 * the child's Slot leads back to its panel. AddChild and RemoveChild keep both directions in step
 * and build or release a user widget's visual tree; clearing and replacing content go through
 * them. The switcher adds only an index into that order.
 */
#include "engine/widgets/Panels.h"

#include <algorithm>

KELVO_IMPLEMENT_CLASS(UPanelSlot, "PanelSlot", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UBoxSlot, "BoxSlot", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UVerticalBoxSlot, "VerticalBoxSlot", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UHorizontalBoxSlot, "HorizontalBoxSlot", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UCanvasPanelSlot, "CanvasPanelSlot", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UPanelWidget, "PanelWidget", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UVerticalBox, "VerticalBox", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UHorizontalBox, "HorizontalBox", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UCanvasPanel, "CanvasPanel", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UOverlay, "Overlay", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UWidgetSwitcher, "WidgetSwitcher", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UContentWidget, "ContentWidget", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UButton, "Button", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UBorder, "Border", "/Script/UMG")

UPanelSlot* UPanelWidget::AddChild(UWidget* Content) {
  if (!::IsValid(Content) || Content == this) return nullptr;
  // Leaving the old holder has to come before linking, since RemoveChild clears Content->Slot.
  // Adding a child again moves it last: with A, B, C, AddChild(A) gives B, C, A.
  Content->RemoveFromParent();
  auto* NewSlot = NewObject<UPanelSlot>(this, GetSlotClass());
  if (!NewSlot) return nullptr;
  NewSlot->Parent = this;
  NewSlot->Content = Content;
  Content->Slot = NewSlot;
  Slots.push_back(NewSlot);
  // Built once linked, so construct handlers can reach the parent.
  if (auto* User = Cast<UUserWidget>(Content)) User->BuildVisualTree();
  return NewSlot;
}

bool UPanelWidget::RemoveChild(UWidget* Content) {
  const int32 Index = GetChildIndex(Content);
  if (Index < 0) return false;
  UPanelSlot* Removed = Slots[static_cast<size_t>(Index)];
  Slots.erase(Slots.begin() + Index);
  Content->Slot = nullptr;
  Removed->Content = nullptr;
  Removed->MarkAsGarbage();
  // Both links are cut by now, so GetParent is null in destruct handlers. Only the slot is
  // discarded; the child can be added elsewhere.
  if (auto* User = Cast<UUserWidget>(Content)) User->ReleaseVisualTree();
  return true;
}

void UPanelWidget::ClearChildren() {
  while (!Slots.empty()) {
    UWidget* Last = Slots.back()->Content;
    // Popping a slot that has no content lets the loop end.
    if (!Last || !RemoveChild(Last)) Slots.pop_back();
  }
}

UWidget* UPanelWidget::GetChildAt(int32 Index) const {
  if (Index < 0 || Index >= GetChildrenCount()) return nullptr;
  return Slots[static_cast<size_t>(Index)]->Content;
}

int32 UPanelWidget::GetChildIndex(const UWidget* Content) const {
  if (!Content) return -1;
  for (size_t i = 0; i < Slots.size(); ++i)
    if (Slots[i]->Content == Content) return static_cast<int32>(i);
  return -1;
}

std::vector<UWidget*> UPanelWidget::GetAllChildren() const {
  std::vector<UWidget*> Children;
  Children.reserve(Slots.size());
  for (const UPanelSlot* S : Slots) Children.push_back(S->Content);
  return Children;
}

void UWidgetSwitcher::SetActiveWidgetIndex(int32 Index) {
  // With three children, 7 becomes 2 and -1 becomes 0. The inner max keeps the upper bound at 0
  // for an empty switcher, as std::clamp needs its bounds in order.
  ActiveWidgetIndex = std::clamp(Index, 0, std::max(0, GetChildrenCount() - 1));
}

void UWidgetSwitcher::SetActiveWidget(UWidget* Widget) {
  const int32 Index = GetChildIndex(Widget);
  if (Index >= 0) ActiveWidgetIndex = Index;
}

UPanelSlot* UContentWidget::SetContent(UWidget* Content) {
  // Null content just empties the widget and returns null.
  ClearChildren();
  return AddChild(Content);
}
