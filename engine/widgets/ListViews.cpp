/*
 * Keeps an ordered list of distinct item objects and the entry widget generated for each, if the
 * entry class yields one. Adding an item creates its entry, builds it and hands it the item;
 * removing, clearing and regenerating all release entries by one shared path. Selection is stored
 * as an item, and the entry is looked up from it when it must be told of a change.
 */
#include "engine/widgets/ListViews.h"

#include <algorithm>

KELVO_IMPLEMENT_CLASS(UListView, "ListView", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UTileView, "TileView", "/Script/UMG")

namespace {

UObject* EntryObject(IUserObjectListEntry* Entry) { return dynamic_cast<UObject*>(Entry); }

}  // namespace

void IUserObjectListEntry::SetListItemObject(UObject* ListItemObject) {
  // The item is stored first, so a handler of the event can already read it through GetListItem.
  ListItem = ListItemObject;
  NativeOnListItemObjectSet(ListItemObject);
}

void IUserObjectListEntry::NativeOnListItemObjectSet(UObject* ListItemObject) {
  if (UObject* Self = EntryObject(this))
    Self->CallFunctionByName<void(UObject*)>(OnListItemObjectSetEvent, ListItemObject);
}

void IUserObjectListEntry::NativeOnItemSelectionChanged(bool bIsSelected) {
  if (UObject* Self = EntryObject(this)) Self->CallFunctionByName<void(bool)>(OnItemSelectionChangedEvent, bIsSelected);
}

void UListView::SetListItems(const std::vector<UObject*>& InItems) {
  ClearListItems();
  for (UObject* Item : InItems) AddItem(Item);
}

void UListView::AddItem(UObject* Item) {
  // Entries is keyed by item, so nulls and repeats are dropped here: SetListItems with {A, null,
  // B, A} leaves A, B.
  if (!Item || std::find(Items.begin(), Items.end(), Item) != Items.end()) return;
  Items.push_back(Item);
  GenerateEntry(Item);
}

void UListView::RemoveItem(UObject* Item) {
  const auto It = std::find(Items.begin(), Items.end(), Item);
  if (It == Items.end()) return;
  ReleaseEntry(Item);
  Items.erase(It);
  if (SelectedItem == Item) SelectedItem = nullptr;
}

void UListView::ClearListItems() {
  for (UObject* Item : Items) ReleaseEntry(Item);
  Items.clear();
  SelectedItem = nullptr;
}

void UListView::RegenerateAllEntries() {
  for (UObject* Item : Items) ReleaseEntry(Item);
  for (UObject* Item : Items) GenerateEntry(Item);
}

UUserWidget* UListView::GetEntryWidgetFromItem(const UObject* Item) const {
  if (!Item) return nullptr;
  UUserWidget* const* Entry = Entries.Find(Item);
  return Entry && ::IsValid(*Entry) ? *Entry : nullptr;
}

std::vector<UUserWidget*> UListView::GetDisplayedEntryWidgets() const {
  std::vector<UUserWidget*> Shown;
  for (UObject* Item : Items)
    if (UUserWidget* Entry = GetEntryWidgetFromItem(Item)) Shown.push_back(Entry);
  return Shown;
}

void UListView::SetSelectedItem(UObject* Item) {
  if (Item && std::find(Items.begin(), Items.end(), Item) == Items.end()) return;
  if (Item == SelectedItem) return;
  UObject* Previous = SelectedItem;
  SelectedItem = Item;
  // SelectedItem is already updated, so handlers read the new selection. The casts give null for a
  // missing entry or one without the interface, which covers a first selection and a cleared one.
  if (auto* Old = dynamic_cast<IUserObjectListEntry*>(GetEntryWidgetFromItem(Previous)))
    Old->NativeOnItemSelectionChanged(false);
  if (auto* New = dynamic_cast<IUserObjectListEntry*>(GetEntryWidgetFromItem(Item)))
    New->NativeOnItemSelectionChanged(true);
}

void UListView::SetItemHovered(UObject* Item, bool bHovered) {
  if (!Item || std::find(Items.begin(), Items.end(), Item) == Items.end()) return;
  OnItemIsHoveredChanged.Broadcast(Item, bHovered);
}

void UListView::GenerateEntry(UObject* Item) {
  UUserWidget* Entry = CreateWidgetInstance(*this, EntryWidgetClass);
  if (!Entry) return;
  Entries.Add(Item, Entry);
  // The entry is constructed before it gets its item, so GetListItem is still null during
  // Construct; listeners to the broadcast see both steps done.
  Entry->BuildVisualTree();
  if (auto* ListEntry = dynamic_cast<IUserObjectListEntry*>(Entry)) ListEntry->SetListItemObject(Item);
  OnEntryWidgetGenerated.Broadcast(*Entry);
}

void UListView::ReleaseEntry(UObject* Item) {
  UUserWidget* Entry = GetEntryWidgetFromItem(Item);
  // The pointer is fetched beforehand because this drops the mapping, even when the widget is no
  // longer valid. Listeners then get the entry before Destruct runs.
  Entries.Remove(Item);
  if (!Entry) return;
  OnEntryWidgetReleased.Broadcast(*Entry);
  Entry->ReleaseVisualTree();
  Entry->MarkAsGarbage();
}
