/*
 * Tests the creation of user widgets, their order and removal in the viewport, and which
 * visibility values count as visible. The fixture builds the chain that a shown widget follows,
 * from player to world to game instance to viewport client; the visibility test needs none of it.
 */
#include <gtest/gtest.h>

#include "engine/framework/GameInstance.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"
#include "engine/widgets/Widget.h"

namespace {

// Counts runs of the one-time hook, so that a test can tell a single initialisation from none or
// several.
class UCountingWidget : public UUserWidget {
  KELVO_CLASS(UCountingWidget, UUserWidget)
 public:
  void NativeOnInitialized() override { ++Initialized; }
  int32 Initialized = 0;
};
KELVO_IMPLEMENT_CLASS(UCountingWidget, "CountingWidget", "/Script/WidgetTests")

struct WidgetTest : ::testing::Test {
  UGameInstance* GameInstance = nullptr;
  UGameViewportClient* Viewport = nullptr;
  UWorld* World = nullptr;
  APlayerController* Player = nullptr;

  void SetUp() override {
    GameInstance = NewObject<UGameInstance>(nullptr, FName("WidgetGameInstance"));
    Viewport = NewObject<UGameViewportClient>();
    Viewport->Init(GameInstance);
    GameInstance->SetGameViewportClient(Viewport);
    World = NewObject<UWorld>(nullptr, FName("WidgetWorld"));
    // Linked before any widget exists, since widgets find the game instance and viewport through
    // the player's world.
    World->SetGameInstance(GameInstance);
    Player = World->SpawnActor<APlayerController>();
  }
  void TearDown() override {
    World->MarkAsGarbage();
    GameInstance->MarkAsGarbage();
    Viewport->MarkAsGarbage();
    CollectGarbage();
  }
};

TEST_F(WidgetTest, CreateWidgetNeedsAUserWidgetClassAndInitialisesOnce) {
  EXPECT_EQ(CreateWidget(Player, nullptr), nullptr);
  // UWidget is a widget class but not a user widget class, so the class check in MakeUserWidget
  // refuses it.
  EXPECT_EQ(CreateWidget(Player, UWidget::StaticClass()), nullptr);
  auto* Widget = CreateWidget<UCountingWidget>(Player);
  ASSERT_NE(Widget, nullptr);
  EXPECT_EQ(Widget->Initialized, 1);
  EXPECT_EQ(Widget->GetOwningPlayer(), Player);
  EXPECT_EQ(Widget->GetGameInstance(), GameInstance);
  EXPECT_FALSE(Widget->IsInViewport());
}

TEST_F(WidgetTest, ViewportKeepsWidgetsByZOrderAndRemovesThem) {
  auto* Back = CreateWidget<UUserWidget>(Player);
  auto* Front = CreateWidget<UUserWidget>(Player);
  auto* Middle = CreateWidget<UUserWidget>(Player);
  Front->AddToViewport(10);
  Back->AddToViewport(0);
  Middle->AddToViewport(0);
  Middle->AddToViewport(5);  // already shown: stays where it is
  // Lower orders come first and ties keep the order of adding: Front was added first with 10, then
  // Back and Middle at 0.
  EXPECT_EQ(Viewport->GetViewportWidgets(), (std::vector<UObject*>{Back, Middle, Front}));
  Middle->RemoveFromParent();
  EXPECT_FALSE(Middle->IsInViewport());
  EXPECT_TRUE(Back->IsInViewport());
  // Front is not removed by hand: marking and collecting it is enough for the viewport's list to
  // drop it, which leaves Back.
  Front->MarkAsGarbage();
  CollectGarbage();
  EXPECT_EQ(Viewport->GetViewportWidgets(), (std::vector<UObject*>{Back}));
}

TEST(WidgetVisibilityTest, CollapsedAndHiddenAreNotVisible) {
  auto* Widget = NewObject<UUserWidget>();
  for (auto [Visibility, bVisible] : {std::pair{ESlateVisibility::Visible, true},
                                      {ESlateVisibility::Collapsed, false},
                                      {ESlateVisibility::Hidden, false},
                                      {ESlateVisibility::HitTestInvisible, true},
                                      {ESlateVisibility::SelfHitTestInvisible, true}}) {
    // IsVisible rules out only Collapsed and Hidden, so both hit-test variants count as visible.
    Widget->SetVisibility(Visibility);
    EXPECT_EQ(Widget->IsVisible(), bVisible);
  }
  Widget->MarkAsGarbage();
}

}  // namespace
