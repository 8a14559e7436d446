#pragma once
// The material library: UMaterialSlotList sizes the tiles of custom
// materials and relays hovering to them; UMaterialSlot is one tile showing a
// custom material's name, its border colour following hover and selection.
// UMaterialSelector is the selector panel's base.

#include "engine/core/Map.h"
#include "engine/widgets/ListViews.h"
#include "lookdev_ui/panels/SettingsBase.h"

class UBorder;
class UImage;
class UOverlay;
class UTextBlock;
class UTileView;

class UMaterialSlot : public UUserWidget, public IUserObjectListEntry {
  KELVO_CLASS(UMaterialSlot, UUserWidget)

 public:
  UMaterialSlot();
  static void RegisterFunctions(UClass& Class);

  void UpdateHoveredState(bool bIsHovered);
  void UpdateSelectedState(bool bIsSelected);

  FReply NativeOnMouseButtonDown(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent) override;
  void NativeOnItemSelectionChanged(bool bIsSelected) override;
  void NativeOnListItemObjectSet(UObject* ListItemObject) override;

  UImage* MaterialImage = nullptr;
  UTextBlock* MatNameText = nullptr;
  UOverlay* HoverOverlay = nullptr;
  UBorder* MaterialBorder = nullptr;
  FVector2D DragOffset{0, 0};
  FLinearColor SelectedMatColor{0.701102f, 0.223228f, 0.002732f, 1.0f};
  FLinearColor HoveredMatColor{0.2f, 0.2f, 0.2f, 1.0f};
  FLinearColor NormalMatColor{0.1f, 0.1f, 0.1f, 0.5f};
  bool bSelected = false;

 protected:
  void BindWidgets() override;
};

class UMaterialSlotList : public USettingsBase {
  KELVO_CLASS(UMaterialSlotList, USettingsBase)

 public:
  static void RegisterFunctions(UClass& Class);
  bool Initialize() override;
  void UpdateSlotSize(float NewSizeScalar);

  UTileView* MaterialList = nullptr;
  // The tile of each item, kept as the tile view makes and releases them.
  TMap<const UObject*, UUserWidget*> ItemToWidget;
  float BaseSlotSize = 0.0f;

 protected:
  void BindWidgets() override;

 private:
  void OnItemHovered(UObject* Item, bool bHovered);
};

class UMaterialSelector : public USettingsBase {
  KELVO_CLASS(UMaterialSelector, USettingsBase)
};
