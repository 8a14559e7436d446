/*
 * Checks how the widget drawer lays widgets out, passes them input and scales them, all in ImGui
 * frames with no window. The fixture builds a panel, and each Frame call sets the mouse in ImGui's
 * IO, draws the listed widgets and ends the frame. Drawing stores each widget's place in its
 * cached geometry, which the tests both check and use to aim their clicks, so a frame has to be
 * drawn before the first click. The last test stands apart and checks the colour conversion.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <vector>

#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "engine/window/tests/ImGuiTestContext.h"
#include "engine/window/WidgetDrawer.h"

namespace {

using kelvo::window::FWidgetDrawer;

// A row that counts the clicks on itself (not on its button).
class UDrawnRow : public UUserWidget {
  KELVO_CLASS(UDrawnRow, UUserWidget)
 public:
  // Counts the mouse downs that reach the row itself, for the click test to read.
  FReply NativeOnMouseButtonDown(const FGeometry&, const FPointerEvent&) override {
    ++MouseDowns;
    return FReply::Handled();
  }
  int32 MouseDowns = 0;

 protected:
  void BuildWidgetTree() override {
    auto* Box = ConstructWidget<UHorizontalBox>("RowBox");
    SetRootWidget(Box);
    Box->AddChild(ConstructWidget<UTextBlock>("RowName"));
    Cast<UTextBlock>(GetWidgetFromName("RowName"))->SetText(FText::FromString("A material row of some width"));
  }
};
KELVO_IMPLEMENT_CLASS(UDrawnRow, "DrawnRow", "/Script/WindowTests")

// A panel of every kind of leaf, as the content builds them.
class UDrawnPanel : public UUserWidget {
  KELVO_CLASS(UDrawnPanel, UUserWidget)
 public:
  // The tests use the result without a null check, so the name and type must match a widget made
  // in BuildWidgetTree.
  template <class T>
  T* Get(const char* Name) const {
    return Cast<T>(GetWidgetFromName(Name));
  }

 protected:
  void BuildWidgetTree() override {
    auto* Box = ConstructWidget<UVerticalBox>("Box");
    SetRootWidget(Box);
    Box->AddChild(ConstructWidget<UTextBlock>("Title"));
    auto* Go = ConstructWidget<UButton>("Go");
    Box->AddChild(Go);
    auto* GoText = ConstructWidget<UTextBlock>("GoText");
    GoText->SetText(FText::FromString("Go"));
    Go->SetContent(GoText);
    Box->AddChild(ConstructWidget<USpinBox>("Factor"));
    Box->AddChild(ConstructWidget<UCheckBox>("Remember"));
    Box->AddChild(ConstructWidget<UEditableText>("Password"));
    // No test picks a page, so the first one, PageOne, is the one expected to show.
    auto* Switcher = ConstructWidget<UWidgetSwitcher>("Pages");
    Box->AddChild(Switcher);
    Switcher->AddChild(ConstructWidget<UTextBlock>("PageOne"));
    Switcher->AddChild(ConstructWidget<UTextBlock>("PageTwo"));
    Box->AddChild(ConstructWidget<UTextBlock>("Gone"));
    Box->AddChild(ConstructWidget<UDrawnRow>("Row"));
  }
};
KELVO_IMPLEMENT_CLASS(UDrawnPanel, "DrawnPanel", "/Script/WindowTests")

// A canvas with one child at the top right corner, 10 px in.
class UDrawnCanvas : public UUserWidget {
  KELVO_CLASS(UDrawnCanvas, UUserWidget)

 protected:
  void BuildWidgetTree() override {
    auto* Canvas = ConstructWidget<UCanvasPanel>("Canvas");
    SetRootWidget(Canvas);
    auto* Label = ConstructWidget<UTextBlock>("Corner");
    Label->SetText(FText::FromString("top right"));
    auto* Slot = Cast<UCanvasPanelSlot>(Canvas->AddChild(Label));
    // Anchor and alignment are both (1, 0), so the label's own top right corner is placed from the
    // canvas's top right corner. On an 800 px wide canvas, position (-10, 10) puts its right edge
    // at 790 and its top at 10.
    Slot->SetAnchors(FAnchors(1, 0));
    Slot->SetAlignment(FVector2D(1, 0));
    Slot->SetPosition(FVector2D(-10, 10));
    Slot->SetAutoSize(true);
  }
};
KELVO_IMPLEMENT_CLASS(UDrawnCanvas, "DrawnCanvas", "/Script/WindowTests")

// ImGui frames without a window: the mouse is set by hand, as SDL would.
class WidgetDrawerTest : public ::testing::Test {
 protected:
  // PageTwo gets a text like PageOne, so its zero size in the layout test comes from being the
  // inactive page and not from being empty.
  WidgetDrawerTest() {
    Panel = CreateWidget<UDrawnPanel>(nullptr);
    Panel->Get<UTextBlock>("Title")->SetText(FText::FromString("Sign in"));
    Panel->Get<UTextBlock>("PageOne")->SetText(FText::FromString("first page"));
    Panel->Get<UTextBlock>("PageTwo")->SetText(FText::FromString("second page"));
    Panel->Get<UTextBlock>("Gone")->SetVisibility(ESlateVisibility::Collapsed);
    Panel->Get<USpinBox>("Factor")->SetMinValue(0.0f);
    Panel->Get<USpinBox>("Factor")->SetMaxValue(1.0f);
    Panel->Get<UEditableText>("Password")->SetIsPassword(true);
    Widgets = {Panel};
  }

  // ImGui::Render ends the frame, and the next NewFrame needs that. The mouse is set before
  // NewFrame because that is where ImGui takes it in.
  void Frame(FVector2D Mouse, bool bDown) {
    ImGuiIO& IO = ImGui::GetIO();
    IO.MousePos = ImVec2(static_cast<float>(Mouse.X), static_cast<float>(Mouse.Y));
    IO.MouseDown[0] = bDown;
    ImGui::NewFrame();
    Drawer.Draw(Widgets, FVector2D(800, 600));
    ImGui::Render();
  }
  // The mouse is outside the display with its button up, so it hovers nothing.
  void Idle() { Frame(FVector2D(-100, -100), false); }
  // Uses the geometry of the last frame drawn. Before any frame there is no place to aim at.
  static FVector2D Centre(const UWidget& Widget) {
    const FGeometry& G = Widget.GetCachedGeometry();
    return FVector2D(G.AbsolutePosition.X + G.LocalSize.X * 0.5, G.AbsolutePosition.Y + G.LocalSize.Y * 0.5);
  }
  // ImGui needs to see the mouse arrive, press and release in separate frames, as a button counts
  // as clicked on the release. The place is worked out once, so all three frames use the same
  // point.
  void Click(const UWidget& Widget) {
    const FVector2D At = Centre(Widget);
    Frame(At, false);
    Frame(At, true);
    Frame(At, false);
  }

  // Declared first so that it is made before the other members and destroyed after them.
  kelvo::window::FImGuiTestContext Context{800, 600};
  FWidgetDrawer Drawer;
  UDrawnPanel* Panel = nullptr;
  // What each frame draws. A test may replace the list to draw other widgets.
  std::vector<UObject*> Widgets;
};

TEST_F(WidgetDrawerTest, EveryShownWidgetIsLaidOutAndCollapsedOrInactiveOnesAreNot) {
  Idle();
  for (const char* Name : {"Title", "Go", "Factor", "Remember", "Password", "PageOne", "Row"}) {
    const FGeometry& G = Panel->GetWidgetFromName(Name)->GetCachedGeometry();
    EXPECT_GT(G.LocalSize.X, 0) << Name;
    EXPECT_GT(G.LocalSize.Y, 0) << Name;
  }
  // A widget that was not drawn keeps a cached size of zero.
  for (const char* Name : {"Gone", "PageTwo"})
    EXPECT_EQ(Panel->GetWidgetFromName(Name)->GetCachedGeometry().LocalSize.X, 0) << Name << " is not drawn";
  EXPECT_GT(Panel->GetWidgetFromName("Factor")->GetCachedGeometry().AbsolutePosition.Y,
            Panel->GetWidgetFromName("Go")->GetCachedGeometry().AbsolutePosition.Y)
      << "a vertical box stacks its children";
  EXPECT_FALSE(Drawer.ChangedWidgets());
}

TEST_F(WidgetDrawerTest, ClicksReachTheWidgetsThroughTheirOwnOperations) {
  int32 Clicks = 0;
  Panel->Get<UButton>("Go")->OnClicked.AddLambda([&] { ++Clicks; });
  std::vector<bool> Reported;
  Panel->Get<UCheckBox>("Remember")->OnCheckStateChanged.AddLambda([&](bool b) { Reported.push_back(b); });
  Idle();
  Click(*Panel->Get<UButton>("Go"));
  EXPECT_EQ(Clicks, 1);
  Click(*Panel->Get<UCheckBox>("Remember"));
  Click(*Panel->Get<UCheckBox>("Remember"));
  // The first click checks the box and the second unchecks it, each reported once and in that
  // order.
  EXPECT_EQ(Reported, (std::vector<bool>{true, false}));
  EXPECT_FALSE(Panel->Get<UCheckBox>("Remember")->IsChecked());
}

TEST_F(WidgetDrawerTest, AClickOnAUserWidgetIsItsMouseDownButAClickOnAnItemInsideIsNot) {
  Idle();
  auto* Row = Panel->Get<UDrawnRow>("Row");
  Click(*Row);
  EXPECT_EQ(Row->MouseDowns, 1);
  // This button is in the panel, outside the row, so the row's count stays at 1.
  Click(*Panel->Get<UButton>("Go"));
  EXPECT_EQ(Row->MouseDowns, 1);
}

TEST_F(WidgetDrawerTest, DraggingASpinBoxSetsItsValueWithinItsLimits) {
  std::vector<float> Reported;
  Panel->Get<USpinBox>("Factor")->OnValueChanged.AddLambda([&](float V) { Reported.push_back(V); });
  Idle();
  const FVector2D At = Centre(*Panel->Get<USpinBox>("Factor"));
  Frame(At, false);
  Frame(At, true);
  // Twenty steps of 40 px drag 800 px to the right, as far as the display is wide, to push the
  // value against its maximum of 1. The release after it is at the same point as the last step, so
  // it adds no movement.
  for (int32 Step = 1; Step <= 20; ++Step) Frame(FVector2D(At.X + Step * 40.0, At.Y), true);
  Frame(FVector2D(At.X + 800, At.Y), false);
  // An empty list counts as sorted, so the order check below means something only once a value was
  // reported.
  ASSERT_FALSE(Reported.empty());
  EXPECT_FLOAT_EQ(Panel->Get<USpinBox>("Factor")->GetValue(), 1.0f) << "the maximum holds";
  EXPECT_TRUE(std::is_sorted(Reported.begin(), Reported.end()));
}

TEST_F(WidgetDrawerTest, TypedCharactersBecomeTheEditableTextsText) {
  Idle();
  auto* Password = Panel->Get<UEditableText>("Password");
  Click(*Password);
  // ImGui queues the characters until the next frame, and the box has the keys from the click
  // before.
  for (const char C : FString("s3cret")) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(C));
  Idle();
  EXPECT_EQ(Password->GetText().ToString(), "s3cret");
  // Tells of the last frame drawn, the one that took the text in.
  EXPECT_TRUE(Drawer.ChangedWidgets());
}

TEST_F(WidgetDrawerTest, AFocusRequestSendsTheKeysToTheBoxWithoutAClick) {
  auto* Password = Panel->Get<UEditableText>("Password");
  Password->SetKeyboardFocus();
  Idle();
  EXPECT_TRUE(Password->HasKeyboardFocusRequest()) << "a window's first frame waits";
  Idle();
  EXPECT_FALSE(Password->HasKeyboardFocusRequest()) << "taken";
  // One more frame after the request is taken, so that the box holds the focus before characters
  // arrive.
  Idle();
  for (const char C : FString("abc")) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(C));
  Idle();
  EXPECT_EQ(Password->GetText().ToString(), "abc");
}

TEST_F(WidgetDrawerTest, ACanvasRootPlacesEachChildByItsSlot) {
  auto* Holder = CreateWidget<UDrawnCanvas>(nullptr);
  Widgets = {Holder};
  // A window that sizes itself to its content knows that size from its second frame on.
  Idle();
  Idle();
  const FGeometry& Placed = Holder->GetWidgetFromName("Corner")->GetCachedGeometry();
  EXPECT_GT(Placed.LocalSize.X, 0);
  EXPECT_NEAR(Placed.AbsolutePosition.Y, 10, 1) << "at the top";
  EXPECT_GT(Placed.AbsolutePosition.X, 400) << "at the right";
  EXPECT_NEAR(Placed.AbsolutePosition.X + Placed.LocalSize.X, 790, 1) << "its right edge 10 px from the window's";
}

TEST_F(WidgetDrawerTest, TheInterfaceScaleGrowsTheWidgetsAndTheirPlacesFromTheAnchors) {
  auto* Holder = CreateWidget<UDrawnCanvas>(nullptr);
  // The canvas is for places measured from an anchor, the panel for a button's size.
  Widgets = {Holder, Panel};
  Idle();
  Idle();
  // Copies, not references: the frames drawn at scale 2 write new values into the cached geometry,
  // and these are needed for comparison.
  const FGeometry AtOne = Holder->GetWidgetFromName("Corner")->GetCachedGeometry();
  const FGeometry GoAtOne = Panel->GetWidgetFromName("Go")->GetCachedGeometry();
  // The context and the drawer each hold a scale, so both are set to the same value, between
  // frames.
  Context.SetScale(2.0f);
  Drawer.SetScale(2.0f);
  Idle();
  Idle();
  const FGeometry AtTwo = Holder->GetWidgetFromName("Corner")->GetCachedGeometry();
  const FGeometry GoAtTwo = Panel->GetWidgetFromName("Go")->GetCachedGeometry();
  EXPECT_NEAR(AtTwo.LocalSize.Y, AtOne.LocalSize.Y * 2, 2) << "the text twice as tall";
  EXPECT_NEAR(AtTwo.LocalSize.X, AtOne.LocalSize.X * 2, 4) << "and twice as wide";
  EXPECT_NEAR(AtTwo.AbsolutePosition.Y, 20, 1) << "10 from the top at scale 1";
  // The 10 px offset doubles with the scale, but the anchor stays at the window's edge: 800 - 20 =
  // 780.
  EXPECT_NEAR(AtTwo.AbsolutePosition.X + AtTwo.LocalSize.X, 780, 1) << "still at the right, 20 px in";
  EXPECT_GT(GoAtTwo.LocalSize.X, GoAtOne.LocalSize.X * 1.8) << "a button grows with its text and padding";

  Context.SetScale(1.0f);
  Drawer.SetScale(1.0f);
  Idle();
  Idle();
  EXPECT_NEAR(Holder->GetWidgetFromName("Corner")->GetCachedGeometry().LocalSize.Y, AtOne.LocalSize.Y, 0.5)
      << "back at scale 1 nothing stays grown";
  // Zero and negative scales are ignored, leaving the 1 set above.
  Context.SetScale(0.0f);
  Context.SetScale(-3.0f);
  EXPECT_EQ(Context.GetScale(), 1.0f) << "no scale of nothing or below";
}

TEST(DisplayColourTest, LinearAndDisplayValuesRoundTrip) {
  // The sRGB curve is a straight line near black and a power curve above it: 0.002 tests the line,
  // 0.18 and 0.5 the curve, 0 and 1 the ends.
  for (const float V : {0.0f, 0.002f, 0.18f, 0.5f, 1.0f}) {
    const FLinearColor Back = kelvo::window::DisplayToLinear(kelvo::window::LinearToDisplay(FLinearColor(V, V, V, 1)));
    EXPECT_NEAR(Back.R, V, 1e-4f) << V;
  }
  // Two conversions that did nothing would pass the round trip too, so one known value pins the
  // curve: 1.055 * 0.18^(1/2.4) - 0.055 is about 0.461.
  EXPECT_NEAR(kelvo::window::LinearToDisplay(FLinearColor(0.18f, 0, 0, 1)).R, 0.461f, 0.005f);
}

}  // namespace
