/*
 * Checks the tiles of the material list: the name they show, their look under hover and selection,
 * their size, and the drag offset taken on a button press. The test list builds a tile view whose
 * entries are test slots, and the fixture fills it with two named materials. Tests then act on the
 * list or directly on a tile and read the result from the tile's widgets. No engine is started
 * here; the list is created without a player.
 */
#include <gtest/gtest.h>

#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "lookdev_ui/materials/MaterialSlot.h"
#include "session/materials/MaterialData.h"

namespace {

class UNamedMaterial : public UMaterialData {
  KELVO_CLASS(UNamedMaterial, UMaterialData)
 public:
  static void RegisterFunctions(UClass& Class) {
    // Returns the object's own name, so the names given in SetUp, Wood and Stone, are the texts
    // expected on the tiles.
    Class.AddFunction<FString(UObject*)>("GetMaterialName", [](UObject* S) { return S->GetName(); });
  }
};
KELVO_IMPLEMENT_CLASS(UNamedMaterial, "NamedMaterial", "/Script/LookdevTests")

class UTestSlot : public UMaterialSlot {
  KELVO_CLASS(UTestSlot, UMaterialSlot)
 protected:
  // The tests read these widgets through slot members of the same names, so names and types have
  // to agree with them.
  void BuildWidgetTree() override {
    auto* Border = ConstructWidget<UBorder>("MaterialBorder");
    auto* Overlay = ConstructWidget<UOverlay>("HoverOverlay");
    Border->SetContent(Overlay);
    Overlay->AddChild(ConstructWidget<UTextBlock>("MatNameText"));
  }
};
KELVO_IMPLEMENT_CLASS(UTestSlot, "TestSlot", "/Script/LookdevTests")

class UTestSlotList : public UMaterialSlotList {
  KELVO_CLASS(UTestSlotList, UMaterialSlotList)
 protected:
  void BuildWidgetTree() override {
    auto* Tiles = ConstructWidget<UTileView>("MaterialList");
    Tiles->EntryWidgetClass = UTestSlot::StaticClass();
    // This height becomes BaseSlotSize, the 100 that later scale factors multiply.
    Tiles->SetEntryHeight(100);
  }
};
KELVO_IMPLEMENT_CLASS(UTestSlotList, "TestSlotList", "/Script/LookdevTests")

struct MaterialSlotTest : ::testing::Test {
  void SetUp() override {
    List = CreateWidget<UTestSlotList>(nullptr);
    Wood = NewObject<UNamedMaterial>(nullptr, FName("Wood"));
    Stone = NewObject<UNamedMaterial>(nullptr, FName("Stone"));
    List->MaterialList->SetListItems({Wood, Stone});
  }
  // Looks the tile up afresh on each call, because resizing replaces the entry widgets and an
  // older pointer would no longer be the one shown.
  UTestSlot* Tile(UObject* Item) const { return Cast<UTestSlot>(List->MaterialList->GetEntryWidgetFromItem(Item)); }
  UTestSlotList* List = nullptr;
  UNamedMaterial* Wood = nullptr;
  UNamedMaterial* Stone = nullptr;
};

TEST_F(MaterialSlotTest, TilesShowTheirMaterialAndFollowHoverAndSelection) {
  UTestSlot* WoodTile = Tile(Wood);
  ASSERT_NE(WoodTile, nullptr);
  EXPECT_EQ(WoodTile->MatNameText->GetText().ToString(), "Wood");
  EXPECT_EQ(WoodTile->Cursor, EMouseCursor::Hand);
  List->MaterialList->SetItemHovered(Wood, true);
  EXPECT_EQ(WoodTile->HoverOverlay->GetVisibility(), ESlateVisibility::SelfHitTestInvisible);
  EXPECT_EQ(WoodTile->MaterialBorder->GetBrushColor(), WoodTile->HoveredMatColor);
  // Selected while still hovered: once the hover ends, the border must fall back to the selected
  // color and not to the normal one.
  List->MaterialList->SetSelectedItem(Wood);
  List->MaterialList->SetItemHovered(Wood, false);
  EXPECT_EQ(WoodTile->HoverOverlay->GetVisibility(), ESlateVisibility::Collapsed);
  EXPECT_EQ(WoodTile->MaterialBorder->GetBrushColor(), WoodTile->SelectedMatColor) << "selection wins";

  // Gives the same tile another item, as happens when a list reuses its entries. The old selection
  // must not carry over to Stone.
  WoodTile->SetListItemObject(Stone);
  EXPECT_FALSE(WoodTile->bSelected) << "a new item clears the selection look";
  EXPECT_EQ(WoodTile->MaterialBorder->GetBrushColor(), WoodTile->NormalMatColor);
  // The list widget stands for an item that isn't a UMaterialData; the tile ignores its name and
  // keeps the last one.
  WoodTile->SetListItemObject(List);
  EXPECT_EQ(WoodTile->MatNameText->GetText().ToString(), "Stone") << "not a custom material: name kept";
}

TEST_F(MaterialSlotTest, SlotSizeScalesFromTheInitialEntryHeight) {
  EXPECT_FLOAT_EQ(List->BaseSlotSize, 100.0f);
  UTestSlot* Before = Tile(Wood);
  // 100 * 1.5 gives 150 for both width and height, so tiles stay square.
  List->UpdateSlotSize(1.5f);
  EXPECT_FLOAT_EQ(List->MaterialList->GetEntryWidth(), 150.0f);
  EXPECT_FLOAT_EQ(List->MaterialList->GetEntryHeight(), 150.0f);
  EXPECT_NE(Tile(Wood), Before) << "entries are made again";
  List->MaterialList->SetItemHovered(Wood, true);
  EXPECT_EQ(Tile(Wood)->HoverOverlay->GetVisibility(), ESlateVisibility::SelfHitTestInvisible)
      << "hovering finds the new tile";
  // A factor of 0 is taken as it is, without a lower limit.
  List->UpdateSlotSize(0.0f);
  EXPECT_FLOAT_EQ(List->MaterialList->GetEntryHeight(), 0.0f);
}

TEST_F(MaterialSlotTest, ButtonDownRecordsTheOffsetAndGoesOn) {
  FGeometry Geometry;
  Geometry.AbsolutePosition = FVector2D(100, 50);
  FPointerEvent Event;
  Event.ScreenSpacePosition = FVector2D(130, 70);
  // The offset is the pointer position minus the tile's corner: (130 - 100, 70 - 50) = (30, 20).
  // The press stays unhandled, so it can still travel on to other handlers.
  EXPECT_FALSE(Tile(Stone)->NativeOnMouseButtonDown(Geometry, Event).IsEventHandled());
  EXPECT_EQ(Tile(Stone)->DragOffset, FVector2D(30, 20));
}

}  // namespace
