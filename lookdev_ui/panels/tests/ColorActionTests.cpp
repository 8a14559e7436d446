/*
 * Tests the two colour actions and the cloud jobs panel with a stub controller, a stub chooser and
 * a recorder. The recorder keeps each event as a letter and a colour in order of arrival, so kind,
 * order and value can be checked together. The chooser tests need a started engine and a spawned
 * controller; the picker test instead drives the colour-picker window directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/GameplayStatics.h"
#include "engine/widgets/ColorPicker.h"
#include "engine/widgets/JoyColorWheel.h"
#include "engine/widgets/ListViews.h"
#include "engine/widgets/Panels.h"
#include "lookdev_ui/panels/CloudJobsPanel.h"
#include "lookdev_ui/panels/ColorChooser.h"
#include "lookdev_ui/panels/ColorChooserAsyncAction.h"
#include "lookdev_ui/panels/ColorPickerAsyncAction.h"
#include "lookdev_ui/KelvoHUD.h"
#include "lookdev_ui/LogIn.h"
#include "session/player/KelvoPC.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

// A chooser whose whole tree is one colour wheel, under the name that UColorChooser::BindWidgets
// looks for.
class UTestChooser : public UColorChooser {
  KELVO_CLASS(UTestChooser, UColorChooser)
 protected:
  void BuildWidgetTree() override { SetRootWidget(ConstructWidget<UJoyColorWheel>("JoyColorWheel")); }
};
KELVO_IMPLEMENT_CLASS(UTestChooser, "TestChooser", "/Script/LookdevTests")

// A controller whose content makes a chooser, or (bMakeNothing) nothing.
class ATestChooserPC : public AKelvoPC {
  KELVO_CLASS(ATestChooserPC, AKelvoPC)
 public:
  static void RegisterFunctions(UClass& Class) {
    // Registered under the event name that Activate calls, so this lambda plays the part of the
    // content.
    Class.AddFunction<UObject*(UObject*, const FLinearColor&)>(
        NewColorPickerEvent, [](UObject* Self, const FLinearColor& Color) -> UObject* {
          auto* PC = static_cast<ATestChooserPC*>(Self);
          // Makes the action give up before it binds or shows anything.
          if (PC->bMakeNothing) return nullptr;
          auto* Chooser = CreateWidget<UTestChooser>(PC);
          // The wheel takes this colour over when the widget is rebuilt, so it is set straight
          // after creation.
          Chooser->InitialColor = Color;
          // Lets a test reach the chooser that the action opened; it stays null when none was
          // made.
          PC->Made = Chooser;
          return Chooser;
        });
  }
  bool bMakeNothing = false;
  UTestChooser* Made = nullptr;
};
KELVO_IMPLEMENT_CLASS(ATestChooserPC, "TestChooserPC", "/Script/LookdevTests")

class UPinRecorder : public UObject {
  KELVO_CLASS(UPinRecorder, UObject)
 public:
  static void RegisterFunctions(UClass& Class) {
    // A small c marks a change, a capital C a commit and x a cancel.
    Class.AddFunction<void(UObject*, FLinearColor)>("Changed", [](UObject* S, FLinearColor C) {
      static_cast<UPinRecorder*>(S)->Events.push_back({'c', C});
    });
    Class.AddFunction<void(UObject*, FLinearColor)>("Committed", [](UObject* S, FLinearColor C) {
      static_cast<UPinRecorder*>(S)->Events.push_back({'C', C});
    });
    Class.AddFunction<void(UObject*, FLinearColor)>("Cancelled", [](UObject* S, FLinearColor C) {
      static_cast<UPinRecorder*>(S)->Events.push_back({'x', C});
    });
  }
  // The cancel delegate comes in separately because the two actions name that member differently,
  // Cancelled and Canceled.
  template <class Action>
  void Listen(Action& A, ColorChooserOutputPin& Cancel) {
    A.ColorChanged.AddDynamic(this, "Changed");
    A.ColorCommitted.AddDynamic(this, "Committed");
    Cancel.AddDynamic(this, "Cancelled");
  }
  std::vector<std::pair<char, FLinearColor>> Events;
};
KELVO_IMPLEMENT_CLASS(UPinRecorder, "PinRecorder", "/Script/LookdevTests")

const FLinearColor Red(1, 0, 0, 1), Green(0, 1, 0, 1), Blue(0, 0, 1, 1);

struct ColorChooserTest : ::testing::Test {
  void SetUp() override {
    // A failed assertion leaves SetUp here, so nothing is spawned in an engine that did not start.
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    PC = Engine.GetWorld()->SpawnActor<ATestChooserPC>();
    Pins = NewObject<UPinRecorder>();
  }
  kelvo::test::FKelvoTestEngine Engine;
  ATestChooserPC* PC = nullptr;
  UPinRecorder* Pins = nullptr;
};

TEST_F(ColorChooserTest, RelaysTheChoosersEventsAndCancelsToTheInitialColour) {
  auto* Action = UColorChooserAsyncAction::ColorChooser(Red, PC, nullptr);
  // Connected before Activate, so that no event can be missed.
  Pins->Listen(*Action, Action->Cancelled);
  Action->Activate();
  UTestChooser* Chooser = PC->Made;
  ASSERT_NE(Chooser, nullptr);
  EXPECT_TRUE(Chooser->IsInViewport());
  EXPECT_EQ(Chooser->JoyColorWheel->GetCurrentColor(), Red) << "the wheel starts at the colour";
  // No widget was passed in, so the default placement applies.
  EXPECT_EQ(Chooser->ViewportPosition, FVector2D(-420, -20));
  EXPECT_EQ(Chooser->ViewportAlignment, FVector2D(1, 1));
  EXPECT_EQ(Chooser->ViewportAnchors.Minimum, FVector2D(1, 1));
  Chooser->OnColorChanged.Broadcast(Green);
  Chooser->OnColorChanged.Broadcast(Blue);
  Chooser->OnColorCommitted.Broadcast(Blue);
  // The last colour sent was Blue, yet the recorder must see Red: the action adds its initial
  // colour to the cancel.
  Chooser->OnColorCancelled.Broadcast();
  ASSERT_EQ(Pins->Events.size(), 4u);
  EXPECT_EQ(Pins->Events[0], std::make_pair('c', Green));
  EXPECT_EQ(Pins->Events[2], std::make_pair('C', Blue));
  EXPECT_EQ(Pins->Events[3], std::make_pair('x', Red));
}

TEST_F(ColorChooserTest, NothingFiresWithoutAControllerOrAChooser) {
  // Without a controller, Activate returns at its first check.
  auto* Orphan = UColorChooserAsyncAction::ColorChooser(Red, nullptr, nullptr);
  Orphan->Activate();
  // Now the controller is there but hands back null, which ends Activate at the second check.
  PC->bMakeNothing = true;
  auto* Refused = UColorChooserAsyncAction::ColorChooser(Red, PC, nullptr);
  Refused->Activate();
  EXPECT_EQ(PC->Made, nullptr);
}

TEST_F(ColorChooserTest, PlacementFollowsThePropertyCanvasThroughOuters) {
  auto* Canvas = NewObject<UCanvasPanel>(nullptr, FName("PropertyWidgetCanvas"));
  FGeometry Geometry;
  // A width of 400 gives -400 - 20 = -420, which equals the default X.
  Geometry.LocalSize = FVector2D(400, 900);
  Canvas->SetCachedGeometry(Geometry);
  auto* Direct = NewObject<UButton>(Canvas);
  Canvas->AddChild(Direct);
  EXPECT_EQ(UColorChooserAsyncAction::FindPlacement(Direct), FVector2D(-420, -20));

  auto* Panel = CreateWidget<UTestChooser>(PC);
  Canvas->AddChild(Panel);
  // Inner itself has no parent panel. The search moves on to its outer, Panel, whose parent is the
  // canvas.
  auto* Inner = NewObject<UButton>(Panel);
  EXPECT_EQ(UColorChooserAsyncAction::FindPlacement(Inner), FVector2D(-420, -20)) << "found through the outers";
  // A width of 300 gives -320, which differs from the default and so shows that the canvas was
  // found.
  Geometry.LocalSize = FVector2D(300, 900);
  Canvas->SetCachedGeometry(Geometry);
  EXPECT_EQ(UColorChooserAsyncAction::FindPlacement(Inner), FVector2D(-320, -20));

  // Differs from the expected name only in case, so the search finds no match and falls back to
  // the default.
  auto* Other = NewObject<UCanvasPanel>(nullptr, FName("propertywidgetcanvas"));
  auto* Elsewhere = NewObject<UButton>(Other);
  Other->AddChild(Elsewhere);
  EXPECT_EQ(UColorChooserAsyncAction::FindPlacement(Elsewhere), FVector2D(-420, -20)) << "names match exactly";
  // A plain object fails the first cast, so its outers are not searched.
  EXPECT_EQ(UColorChooserAsyncAction::FindPlacement(Pins), FVector2D(-420, -20)) << "not a widget";
}

TEST(ColorPickerActionTest, ChangesThenTheEndOfTheDragThenCancel) {
  auto* Pins = NewObject<UPinRecorder>();
  // The picker action takes no controller, so this test gets by without the fixture.
  auto* Action = UColorPickerAsyncAction::ColorPicker(Red);
  Action->ColorChanged.AddDynamic(Pins, "Changed");
  Action->ColorCommitted.AddDynamic(Pins, "Committed");
  Action->Canceled.AddDynamic(Pins, "Cancelled");
  Action->Activate();
  FColorPickerWindow& Window = FColorPickerWindow::Get();
  ASSERT_TRUE(Window.IsOpen());
  EXPECT_TRUE(Window.GetArgs()->bUseAlpha && !Window.GetArgs()->bOnlyRefreshOnOk);
  Window.BeginInteractivePick();
  Window.ChangeColor(Green);
  Window.ChangeColor(Blue);
  Window.ChangeColor(Red);
  Window.EndInteractivePick();
  Window.Cancel();
  // Each change arrives as it happens. The commit repeats the last change, and the cancel passes
  // on the colour that the window supplies.
  const std::vector<std::pair<char, FLinearColor>> Expected = {
      {'c', Green}, {'c', Blue}, {'c', Red}, {'C', Red}, {'x', Red}};
  EXPECT_EQ(Pins->Events, Expected);
  EXPECT_EQ(Action->LastColor, Red);
}

TEST(CloudJobsPanelTest, FindsTheEntryOfAListedItemOnly) {
  auto* Panel = NewObject<UCloudJobsPanel>();
  // The panel serves as a non-null item here, so the null result comes from the absent list.
  EXPECT_EQ(Panel->GetListWidgetItem(Panel), nullptr) << "no list";
  Panel->CloudJobs = NewObject<UListView>(Panel);
  // The plain base class is enough, as the test asks only whether an entry exists.
  Panel->CloudJobs->EntryWidgetClass = UUserWidget::StaticClass();
  auto* Job = NewObject<UObject>();
  Panel->CloudJobs->AddItem(Job);
  EXPECT_NE(Panel->GetListWidgetItem(Job), nullptr);
  EXPECT_EQ(Panel->GetListWidgetItem(nullptr), nullptr);
  // The same object as before, now with a list present: it was not added, so it has no entry.
  EXPECT_EQ(Panel->GetListWidgetItem(Panel), nullptr);
}

}  // namespace
