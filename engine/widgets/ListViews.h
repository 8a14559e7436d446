#pragma once
// List and tile views: a list of item objects and an entry widget generated
// for each item from the entry class. Entries that implement
// IUserObjectListEntry are handed their item and told of selection changes.

#include <vector>

#include "engine/core/Map.h"
#include "engine/widgets/Widget.h"

// The list-entry interface of an entry widget class for object items. Its
// default steps fire the content's events "OnListItemObjectSet" and
// "BP_OnItemSelectionChanged" on the entry.
class IUserObjectListEntry {
 public:
  virtual ~IUserObjectListEntry() = default;
  UObject* GetListItem() const noexcept { return ListItem; }

  virtual void NativeOnListItemObjectSet(UObject* ListItemObject);
  virtual void NativeOnItemSelectionChanged(bool bIsSelected);

  // Called by the list view; sets the item and runs NativeOnListItemObjectSet.
  void SetListItemObject(UObject* ListItemObject);

  static constexpr const char* OnListItemObjectSetEvent = "OnListItemObjectSet";
  static constexpr const char* OnItemSelectionChangedEvent = "BP_OnItemSelectionChanged";

 private:
  UObject* ListItem = nullptr;
};

class UListView : public UWidget {
  KELVO_CLASS(UListView, UWidget)

 public:
  // Entries are made of this user widget class as items arrive.
  UClass* EntryWidgetClass = nullptr;

  void SetListItems(const std::vector<UObject*>& InItems);
  void AddItem(UObject* Item);
  void RemoveItem(UObject* Item);
  void ClearListItems();
  const std::vector<UObject*>& GetListItems() const noexcept { return Items; }
  // Releases every entry and generates them again.
  void RegenerateAllEntries();
  // The entry shown for the item; null when there is none.
  UUserWidget* GetEntryWidgetFromItem(const UObject* Item) const;
  std::vector<UUserWidget*> GetDisplayedEntryWidgets() const;

  void SetSelectedItem(UObject* Item);
  UObject* GetSelectedItem() const noexcept { return SelectedItem; }
  void ClearSelection() { SetSelectedItem(nullptr); }
  // The pointer moved onto or off an item's entry.
  void SetItemHovered(UObject* Item, bool bHovered);

  TMulticastDelegate<UObject*, bool> OnItemIsHoveredChanged;
  TMulticastDelegate<UUserWidget&> OnEntryWidgetGenerated;
  TMulticastDelegate<UUserWidget&> OnEntryWidgetReleased;

 private:
  void GenerateEntry(UObject* Item);
  void ReleaseEntry(UObject* Item);

  std::vector<UObject*> Items;
  TMap<const UObject*, UUserWidget*> Entries;
  UObject* SelectedItem = nullptr;
};

class UTileView : public UListView {
  KELVO_CLASS(UTileView, UListView)

 public:
  float GetEntryHeight() const noexcept { return EntryHeight; }
  float GetEntryWidth() const noexcept { return EntryWidth; }
  void SetEntryHeight(float In) { EntryHeight = In; }
  void SetEntryWidth(float In) { EntryWidth = In; }

 private:
  float EntryHeight = 128.0f;
  float EntryWidth = 128.0f;
};
