/*
 * Exercises the widget classes and the colour picker without a window or a renderer: each test
 * builds its objects directly, drives them through the calls a user's input would end in, and
 * checks the results. The three small classes above the tests supply a tree to build, a nested
 * widget that counts its construct and destruct calls, and a list entry that remembers its
 * selection. The widget tests mark their root object as garbage at the end. The picker test works
 * on the instance that FColorPickerWindow::Get returns, so its two halves run in order on the same
 * window.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/widgets/ColorPicker.h"
#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/ListViews.h"
#include "engine/widgets/Panels.h"

namespace {

// A content widget: a box with a button and a text, and a nested user widget.
class UTreeChild : public UUserWidget {
  KELVO_CLASS(UTreeChild, UUserWidget)
 public:
  // Counting the calls instead of setting a flag lets a test tell one construction from two.
  void NativeConstruct() override { ++Constructed; }
  void NativeDestruct() override { ++Destructed; }
  int32 Constructed = 0;
  int32 Destructed = 0;
};
KELVO_IMPLEMENT_CLASS(UTreeChild, "TreeChild", "/Script/WidgetTests")

class UTreeWidget : public UUserWidget {
  KELVO_CLASS(UTreeWidget, UUserWidget)
 public:
  // Registers the handler under the same string that the tests hand to RebindDynamic. With another
  // string here, the rebinding would have no function to find by that name.
  static void RegisterFunctions(UClass& Class) { Class.AddMemberFunction("OnClicked", &UTreeWidget::OnClicked); }
  void OnClicked() { ++Clicks; }
  UTextBlock* Label = nullptr;
  UButton* Go = nullptr;
  // BuildWidgetTree makes no widget with this name, so the pointer shows what binding does when
  // the lookup fails.
  UImage* Missing = nullptr;
  int32 Clicks = 0;

 protected:
  // Builds a vertical box holding a text, a button and a nested user widget. The names given here
  // are the keys that BindWidgets and GetWidgetFromName look up, so renaming one means changing
  // both places.
  void BuildWidgetTree() override {
    auto* Box = ConstructWidget<UVerticalBox>("Box");
    SetRootWidget(Box);
    Box->AddChild(ConstructWidget<UTextBlock>("Label"));
    Box->AddChild(ConstructWidget<UButton>("Go"));
    Box->AddChild(ConstructWidget<UTreeChild>("Child"));
  }
  void BindWidgets() override {
    BindWidget(Label, "Label");
    BindWidget(Go, "Go");
    BindWidget(Missing, "Missing");
  }
};
KELVO_IMPLEMENT_CLASS(UTreeWidget, "TreeWidget", "/Script/WidgetTests")

class UEntry : public UUserWidget, public IUserObjectListEntry {
  KELVO_CLASS(UEntry, UUserWidget)
 public:
  // Keeps just the latest notification, which is enough to see an entry being selected and then
  // deselected.
  void NativeOnItemSelectionChanged(bool bIsSelected) override { bSelected = bIsSelected; }
  bool bSelected = false;
};
KELVO_IMPLEMENT_CLASS(UEntry, "Entry", "/Script/WidgetTests")

TEST(WidgetTreeTest, ChildrenAreBoundByNameAndAMissingOneStaysNull) {
  auto* Tree = CreateWidget<UTreeWidget>(nullptr);
  ASSERT_NE(Tree, nullptr);
  ASSERT_NE(Tree->Label, nullptr);
  EXPECT_EQ(Tree->Missing, nullptr);
  EXPECT_EQ(Tree->Label->GetOuter(), Tree);
  // CreateWidget has already initialised the tree, so a second call has to refuse. Building again
  // would add a second set of children under the same names.
  EXPECT_FALSE(Tree->Initialize()) << "the tree is built once";
  // The four are Box, Label, Go and Child: the root counts, and Missing adds nothing.
  EXPECT_EQ(Tree->GetTreeWidgets().size(), 4u);

  // Binding the same object and function twice must leave one binding, otherwise the single click
  // below would count 2.
  RebindDynamic(Tree->Go->OnClicked, Tree, "OnClicked");
  RebindDynamic(Tree->Go->OnClicked, Tree, "OnClicked");
  Tree->Go->Click();
  EXPECT_EQ(Tree->Clicks, 1) << "rebinding never binds twice";
  // The last argument false takes the binding away, so the next click leaves the count at 1.
  RebindDynamic(Tree->Go->OnClicked, Tree, "OnClicked", false);
  Tree->Go->Click();
  EXPECT_EQ(Tree->Clicks, 1);
  Tree->MarkAsGarbage();
}

// Follows the nested widget through both ends of its stay in a panel. It was added to the box
// while the tree was being built, so one construction has happened before the test touches it.
TEST(WidgetTreeTest, APanelBuildsAUserWidgetAsItArrivesAndReleasesItAsItLeaves) {
  auto* Tree = CreateWidget<UTreeWidget>(nullptr);
  auto* Child = Cast<UTreeChild>(Tree->GetWidgetFromName("Child"));
  ASSERT_NE(Child, nullptr);
  EXPECT_EQ(Child->Constructed, 1);
  auto* Box = Cast<UVerticalBox>(Tree->GetRootWidget());
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Child->GetParent(), Box);
  EXPECT_NE(Cast<UVerticalBoxSlot>(Child->Slot), nullptr);
  // Emptying the box has to destruct the child once and clear its parent link. The child object is
  // still read afterwards, so leaving a panel must not delete it at once.
  Box->ClearChildren();
  EXPECT_EQ(Child->Destructed, 1);
  EXPECT_EQ(Box->GetChildrenCount(), 0);
  EXPECT_EQ(Child->GetParent(), nullptr);
  Tree->MarkAsGarbage();
}

// Covers two rules: how a switcher picks its active child, and that adding a widget to a second
// parent removes it from the first.
TEST(WidgetTreeTest, SwitcherAndContentWidgetsHoldTheirChildren) {
  auto* Switcher = NewObject<UWidgetSwitcher>();
  auto* A = NewObject<UTextBlock>(Switcher);
  auto* B = NewObject<UTextBlock>(Switcher);
  Switcher->AddChild(A);
  Switcher->AddChild(B);
  Switcher->SetActiveWidget(B);
  EXPECT_EQ(Switcher->GetActiveWidgetIndex(), 1);
  // Index 7 is out of range for two children. B, at index 1, stays active, which holds both for
  // ignoring the index and for clamping it to the last child.
  Switcher->SetActiveWidgetIndex(7);
  EXPECT_EQ(Switcher->GetActiveWidget(), B);
  Switcher->SetActiveWidgetIndex(0);
  EXPECT_EQ(Switcher->GetActiveWidget(), A);

  auto* Button = NewObject<UButton>();
  // A still belongs to the switcher here. Making it the button's content moves it, so the
  // switcher's count drops from 2 to 1 and B remains.
  Button->SetContent(A);
  EXPECT_EQ(Button->GetContent(), A);
  EXPECT_EQ(Switcher->GetChildrenCount(), 1) << "a widget is in one panel at a time";
  Switcher->MarkAsGarbage();
  Button->MarkAsGarbage();
}

// Five numeric calls follow one path: 0.5 is reported, the repeated 0.5 is not, 3 is clamped and
// reported as 1, and -1 is clamped and reported as 0. The expected list therefore has three
// values, not four.
TEST(WidgetTreeTest, SpinBoxClampsAndReportsOnlyChanges) {
  auto* Spin = NewObject<USpinBox>();
  std::vector<float> Reported;
  Spin->OnValueChanged.AddLambda([&](float V) { Reported.push_back(V); });
  Spin->SetMinValue(0.0f);
  Spin->SetMaxValue(1.0f);
  Spin->SetValue(0.5f);
  Spin->SetValue(0.5f);
  Spin->SetValue(3.0f);
  Spin->SetValue(-1.0f);
  EXPECT_EQ(Reported, (std::vector<float>{0.5f, 1.0f, 0.0f}));
  // NaN is not caught by the bounds and arrives as a fourth report. It has to be checked with
  // isnan, because NaN compares unequal even to itself.
  Spin->SetValue(std::numeric_limits<float>::quiet_NaN());
  ASSERT_EQ(Reported.size(), 4u);
  EXPECT_TRUE(std::isnan(Reported.back()));
  Spin->MarkAsGarbage();
}

TEST(WidgetTreeTest, ListViewGeneratesAnEntryPerItemAndTellsItsSelection) {
  auto* List = NewObject<UTileView>();
  // The entry class and the listener are set before the items, since SetListItems generates the
  // entries during the call and the count is checked right after it.
  List->EntryWidgetClass = UEntry::StaticClass();
  auto* A = NewObject<UObject>();
  auto* B = NewObject<UObject>();
  int32 Generated = 0;
  List->OnEntryWidgetGenerated.AddLambda([&](UUserWidget&) { ++Generated; });
  List->SetListItems({A, B});
  EXPECT_EQ(Generated, 2);
  auto* EntryA = Cast<UEntry>(List->GetEntryWidgetFromItem(A));
  ASSERT_NE(EntryA, nullptr);
  EXPECT_EQ(EntryA->GetListItem(), A);
  EXPECT_EQ(List->GetEntryWidgetFromItem(nullptr), nullptr);
  // Selecting A tells its entry true; selecting B afterwards must also tell A's entry false, so a
  // change of selection reaches the old entry as well.
  List->SetSelectedItem(A);
  EXPECT_TRUE(EntryA->bSelected);
  List->SetSelectedItem(B);
  EXPECT_FALSE(EntryA->bSelected);
  // Regenerating makes new widgets for both items, so the count goes from 2 to 4 and A maps to
  // another entry. Entry pointers taken earlier no longer stand for the item.
  List->RegenerateAllEntries();
  EXPECT_EQ(Generated, 4);
  EXPECT_NE(List->GetEntryWidgetFromItem(A), EntryA);
  List->MarkAsGarbage();
}

// Runs the picker twice with the same arguments, first reporting changes as they happen and then
// holding them until OK.
TEST(ColorPickerTest, ReportsAsAskedAndCancelsToTheInitialColour) {
  std::vector<FLinearColor> Committed;
  std::vector<FLinearColor> Cancelled;
  int32 Ended = 0;
  FColorPickerArgs Args;
  Args.InitialColorOverride = FLinearColor(1, 0, 0, 1);
  Args.OnColorCommitted.BindLambda([&](FLinearColor C) { Committed.push_back(C); });
  Args.OnColorPickerCancelled.BindLambda([&](FLinearColor C) { Cancelled.push_back(C); });
  Args.OnInteractivePickEnd.BindLambda([&] { ++Ended; });
  auto& Window = FColorPickerWindow::Get();

  ASSERT_TRUE(OpenColorPicker(Args));
  Window.ChangeColor(FLinearColor(0, 1, 0, 1));
  Window.BeginInteractivePick();
  Window.ChangeColor(FLinearColor(0, 0, 1, 1));
  Window.EndInteractivePick();
  // One commit comes from the plain change to green and one from the interactive pick that ends on
  // blue.
  EXPECT_EQ(Committed.size(), 2u);
  EXPECT_EQ(Ended, 1);
  Window.Cancel();
  EXPECT_FALSE(Window.IsOpen());
  ASSERT_EQ(Cancelled.size(), 1u);
  // Cancelling hands back the red that the picker was opened with, not the green or blue committed
  // since.
  EXPECT_EQ(Cancelled[0], FLinearColor(1, 0, 0, 1));

  // The lambdas still append to the same vectors, so the earlier commits have to go before the
  // second run is counted.
  Committed.clear();
  Args.bOnlyRefreshOnOk = true;
  OpenColorPicker(Args);
  Window.ChangeColor(FLinearColor(0, 0, 0, 1));
  EXPECT_TRUE(Committed.empty()) << "waits for OK";
  // OK delivers the held black as a single commit and closes the window.
  Window.PressOk();
  ASSERT_EQ(Committed.size(), 1u);
  EXPECT_EQ(Committed[0], FLinearColor(0, 0, 0, 1));
  EXPECT_FALSE(Window.IsOpen());
}

}  // namespace
