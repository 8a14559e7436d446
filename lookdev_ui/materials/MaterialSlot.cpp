/*
 * Turns the events of a tile view into the look of its tiles. Hovering is reported by item, so the
 * list keeps ItemToWidget up to date as tiles are generated and released, and uses it to find the
 * tile to tell. Selection reaches the tile directly through the list entry interface, and
 * bSelected then keeps hovering from changing the border colour.
 */
#include "lookdev_ui/materials/MaterialSlot.h"

#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "session/materials/MaterialData.h"

KELVO_IMPLEMENT_CLASS(UMaterialSlot, "MaterialSlot", "/Script/KELVO")
KELVO_IMPLEMENT_CLASS(UMaterialSlotList, "MaterialSlotList", "/Script/KELVO")
KELVO_IMPLEMENT_CLASS(UMaterialSelector, "MaterialSelector", "/Script/KELVO")

// ---------------------------------------------------------------- tile

UMaterialSlot::UMaterialSlot() { SetCursor(EMouseCursor::Hand); }

void UMaterialSlot::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("UpdateHoveredState", &UMaterialSlot::UpdateHoveredState);
  Class.AddMemberFunction("UpdateSelectedState", &UMaterialSlot::UpdateSelectedState);
}

void UMaterialSlot::BindWidgets() {
  Super::BindWidgets();
  BindWidget(MaterialImage, "MaterialImage");
  BindWidget(MatNameText, "MatNameText");
  BindWidget(HoverOverlay, "HoverOverlay");
  BindWidget(MaterialBorder, "MaterialBorder");
}

void UMaterialSlot::UpdateHoveredState(bool bIsHovered) {
  // Comes before the selection test, so a selected tile still shows the overlay.
  if (HoverOverlay)
    HoverOverlay->SetVisibility(bIsHovered ? ESlateVisibility::SelfHitTestInvisible : ESlateVisibility::Collapsed);
  if (bSelected) return;  // a selected tile keeps its colour
  if (MaterialBorder) MaterialBorder->SetBrushColor(bIsHovered ? HoveredMatColor : NormalMatColor);
}

void UMaterialSlot::UpdateSelectedState(bool bIsSelected) {
  bSelected = bIsSelected;
  if (MaterialBorder) MaterialBorder->SetBrushColor(bIsSelected ? SelectedMatColor : NormalMatColor);
}

void UMaterialSlot::NativeOnItemSelectionChanged(bool bIsSelected) {
  UpdateSelectedState(bIsSelected);
  IUserObjectListEntry::NativeOnItemSelectionChanged(bIsSelected);
}

void UMaterialSlot::NativeOnListItemObjectSet(UObject* ListItemObject) {
  // A tile may be given another item after it was selected, so the old selected look is cleared
  // first.
  UpdateSelectedState(false);
  if (const auto* Material = Cast<UMaterialData>(ListItemObject); Material && MatNameText)
    MatNameText->SetText(FText::FromString(Material->GetMaterialName()));
  IUserObjectListEntry::NativeOnListItemObjectSet(ListItemObject);
}

// Keeps the press position in the tile's own coordinates. The unhandled reply lets the press
// travel on to the parent widgets.
FReply UMaterialSlot::NativeOnMouseButtonDown(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent) {
  DragOffset = InGeometry.AbsoluteToLocal(InMouseEvent.GetScreenSpacePosition());
  return FReply::Unhandled();
}

// ---------------------------------------------------------------- list

void UMaterialSlotList::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("UpdateSlotSize", &UMaterialSlotList::UpdateSlotSize);
}

void UMaterialSlotList::BindWidgets() {
  Super::BindWidgets();
  BindWidget(MaterialList, "MaterialList");
}

bool UMaterialSlotList::Initialize() {
  if (!Super::Initialize()) return false;
  // A layout without the list is no failure; there is simply nothing to bind.
  if (!MaterialList) return true;
  MaterialList->OnItemIsHoveredChanged.AddWeakLambda(
      this, [this](UObject* Item, bool bHovered) { OnItemHovered(Item, bHovered); });
  MaterialList->OnEntryWidgetGenerated.AddWeakLambda(this, [this](UUserWidget& Entry) {
    if (const auto* Tile = dynamic_cast<const IUserObjectListEntry*>(&Entry); Tile && Tile->GetListItem())
      ItemToWidget.Add(Tile->GetListItem(), &Entry);
  });
  MaterialList->OnEntryWidgetReleased.AddWeakLambda(this, [this](UUserWidget& Entry) {
    // The entry is removed only if it still names this widget. If the item has already received a
    // new tile, releasing the old one must not drop the new one.
    if (const auto* Tile = dynamic_cast<const IUserObjectListEntry*>(&Entry); Tile && Tile->GetListItem())
      if (ItemToWidget.FindRef(Tile->GetListItem()) == &Entry) ItemToWidget.Remove(Tile->GetListItem());
  });
  BaseSlotSize = MaterialList->GetEntryHeight();
  return true;
}

// Items that are not material data, and items without a live tile at the moment, are ignored.
void UMaterialSlotList::OnItemHovered(UObject* Item, bool bHovered) {
  if (!Cast<UMaterialData>(Item)) return;
  UUserWidget* const* Widget = ItemToWidget.Find(Item);
  if (auto* Tile = Widget && ::IsValid(*Widget) ? Cast<UMaterialSlot>(*Widget) : nullptr)
    Tile->UpdateHoveredState(bHovered);
}

// The scalar applies to the height stored at initialisation, not to the current size, so calls do
// not add up. With a base of 120, a scalar of 1.5 gives tiles of 180 by 180, and 1.0 brings back
// 120.
void UMaterialSlotList::UpdateSlotSize(float NewSizeScalar) {
  if (!MaterialList) return;
  MaterialList->SetEntryWidth(NewSizeScalar * BaseSlotSize);
  MaterialList->SetEntryHeight(NewSizeScalar * BaseSlotSize);
  MaterialList->RegenerateAllEntries();
}
