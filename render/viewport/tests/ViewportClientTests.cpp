/*
 * Checks how the viewport client divides the window among its players and how screenshots and
 * recordings are started through it. The layout tests set a band, a column or a scale, call
 * LayoutPlayers and compare the players' rectangles as fractions of the window. The others go
 * through the hub, which works with the viewport client the engine currently holds, so they
 * exchange that client and put the former one back. Settings, console variables and the screenshot
 * request are reached through global accessors, so tests that change them set them again before
 * they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/ConsoleManager.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/HighResScreenshot.h"
#include "engine/framework/LocalPlayer.h"
#include "engine/framework/ScreenshotRequest.h"
#include "engine/framework/UserInterfaceSettings.h"
#include "engine/framework/Canvas.h"
#include "engine/framework/Viewport.h"
#include "render/video/tests/MovieReadBack.h"
#include "render/viewport/KelvoViewportClient.h"
#include "session/KelvoSubsystem.h"
#include "session/presets/KelvoAnimation.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

// Draws a flat grey frame instead of rendering the world.
class UFlatViewportClient : public UKelvoViewportClient {
  KELVO_CLASS(UFlatViewportClient, UKelvoViewportClient)
 public:
  // Counts the calls of Draw, which lets a recording be checked for one draw per frame.
  int32 Draws = 0;

  void Draw(FViewport* InViewport, FCanvas* SceneCanvas) override {
    (void)InViewport;
    ++Draws;
    SceneCanvas->Clear(FColor(128, 128, 128));
  }
};
KELVO_IMPLEMENT_CLASS(UFlatViewportClient, "FlatViewportClient", "/Script/KelvoTests")

class ViewportClientTest : public ::testing::Test {
 protected:
  // The client is set up but not handed to the engine. Tests where the hub has to find it assign
  // GameViewport themselves.
  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    Client = NewObject<UFlatViewportClient>(Engine.GetLoop().GetGameInstance());
    Client->Init(Engine.GetLoop().GetGameInstance());
    Client->SetViewportSize(FVector2D(1600, 1000));
  }
  // Size comes before origin, both as fractions of the window: {1, 0.96, 0, 0.04} is full width,
  // 0.96 high, starting 0.04 from the top.
  struct FRect {
    double SizeX, SizeY, OriginX, OriginY;
  };
  static void ExpectRect(const ULocalPlayer* Player, const FRect& Rect, const char* Label) {
    // A fatal failure here leaves this helper, not the calling test, but it keeps the lines below
    // from reading through a null player.
    ASSERT_NE(Player, nullptr) << Label;
    EXPECT_NEAR(Player->Size.X, Rect.SizeX, 1e-6) << Label;
    EXPECT_NEAR(Player->Size.Y, Rect.SizeY, 1e-6) << Label;
    EXPECT_NEAR(Player->Origin.X, Rect.OriginX, 1e-6) << Label;
    EXPECT_NEAR(Player->Origin.Y, Rect.OriginY, 1e-6) << Label;
  }

  kelvo::test::FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = nullptr;
  UFlatViewportClient* Client = nullptr;
};

TEST_F(ViewportClientTest, LayoutsLeaveTheMenuBandFreeForOneViewOrFour) {
  // A band of 40 in a window 1000 high takes 0.04 and leaves 0.96. Four views halve that to 0.48
  // each, so the lower row starts at 0.04 + 0.48 = 0.52.
  struct FCase {
    const char* Label;
    EViewportLayoutEnum Layout;
    uint32 Band;
    std::vector<FRect> Views;
  };
  const FCase Cases[] = {
      {"one view", EViewportLayoutEnum::VL_Perspective, 0, {{1, 1, 0, 0}}},
      {"one view below a band", EViewportLayoutEnum::VL_Ortho, 40, {{1, 0.96, 0, 0.04}}},
      {"four views",
       EViewportLayoutEnum::VL_Quad,
       0,
       {{0.5, 0.5, 0, 0}, {0.5, 0.5, 0.5, 0}, {0.5, 0.5, 0, 0.5}, {0.5, 0.5, 0.5, 0.5}}},
      {"four views below a band",
       EViewportLayoutEnum::VL_Quad,
       40,
       {{0.5, 0.48, 0, 0.04}, {0.5, 0.48, 0.5, 0.04}, {0.5, 0.48, 0, 0.52}, {0.5, 0.48, 0.5, 0.52}}},
      {"back to one view", EViewportLayoutEnum::VL_Perspective, 40, {{1, 0.96, 0, 0.04}}},
  };
  // The cases share one client and run in order, so the last one also shows that the three extra
  // players go away when the layout returns to one view.
  for (const FCase& Case : Cases) {
    Hub->SetViewportLayout(Engine.GetWorld(), Case.Layout);
    Client->MenuBarHeightInPixels = Case.Band;
    Client->LayoutPlayers();
    const std::vector<ULocalPlayer*> Players = Client->GetLocalPlayers();
    ASSERT_EQ(Players.size(), Case.Views.size()) << Case.Label;
    EXPECT_EQ(Client->GetActiveSplitscreenType(), Case.Views.size() == 4 ? 7 : 0) << Case.Label;
    for (std::size_t I = 0; I < Players.size(); ++I) ExpectRect(Players[I], Case.Views[I], Case.Label);
  }
}

TEST_F(ViewportClientTest, TheViewsLeaveTheSidePanelsColumnFreeAndBothGrowWithTheInterfaceScale) {
  UUserInterfaceSettings* Settings = UUserInterfaceSettings::GetMutable();
  // The settings object outlives this test, so its scale is noted here and put back at the end.
  const float Scale = Settings->ApplicationScale;
  // A column of 320 in 1600 takes 0.2 and leaves 0.8, or 0.4 for each of two views. At scale 1.5
  // the column grows to 480, or 0.3, and the band to 60, or 0.06. At scale 4 the column would be
  // 1280, or 0.8, but the views keep half the width, while the band still grows to 160, or 0.16.
  struct FCase {
    const char* Label;
    EViewportLayoutEnum Layout;
    float UIScale;
    uint32 Column;
    std::vector<FRect> Views;
  };
  // A window 1600 x 1000 with a band of 40.
  const FCase Cases[] = {
      {"one view beside a column", EViewportLayoutEnum::VL_Perspective, 1.0f, 320, {{0.8, 0.96, 0, 0.04}}},
      {"four views beside a column",
       EViewportLayoutEnum::VL_Quad,
       1.0f,
       320,
       {{0.4, 0.48, 0, 0.04}, {0.4, 0.48, 0.4, 0.04}, {0.4, 0.48, 0, 0.52}, {0.4, 0.48, 0.4, 0.52}}},
      {"one view at scale 1.5", EViewportLayoutEnum::VL_Perspective, 1.5f, 320, {{0.7, 0.94, 0, 0.06}}},
      {"a column wider than half the window", EViewportLayoutEnum::VL_Perspective, 4.0f, 320, {{0.5, 0.84, 0, 0.16}}},
      {"no column", EViewportLayoutEnum::VL_Perspective, 1.0f, 0, {{1, 0.96, 0, 0.04}}},
  };
  for (const FCase& Case : Cases) {
    Settings->ApplicationScale = Case.UIScale;
    Hub->SetViewportLayout(Engine.GetWorld(), Case.Layout);
    Client->MenuBarHeightInPixels = 40;
    Client->SidePanelWidthInPixels = Case.Column;
    Client->LayoutPlayers();
    const std::vector<ULocalPlayer*> Players = Client->GetLocalPlayers();
    ASSERT_EQ(Players.size(), Case.Views.size()) << Case.Label;
    for (std::size_t I = 0; I < Players.size(); ++I) ExpectRect(Players[I], Case.Views[I], Case.Label);
  }
  Settings->ApplicationScale = Scale;
}

TEST_F(ViewportClientTest, EachViewIsLabelledWithWhatItShows) {
  Client->MenuBarHeightInPixels = 40;
  Client->SidePanelWidthInPixels = 320;
  Hub->SetViewportLayout(Engine.GetWorld(), EViewportLayoutEnum::VL_Quad);
  Client->LayoutPlayers();
  const std::vector<UKelvoViewportClient::FLabelledView> Four = Client->GetLabelledViews({1600, 1000});
  ASSERT_EQ(Four.size(), 4u);
  const char* Labels[] = {"Perspective", "Front", "Right", "Top"};
  // The upper left corners in pixels. The column leaves 1280 and the band 960, so a view is 640 x
  // 480 and the lower row starts at 40 + 480 = 520.
  const int32 Corners[][2] = {{0, 40}, {640, 40}, {0, 520}, {640, 520}};
  for (std::size_t I = 0; I < Four.size(); ++I) {
    EXPECT_EQ(Four[I].Label, Labels[I]);
    EXPECT_EQ(Four[I].X, Corners[I][0]) << Labels[I];
    EXPECT_EQ(Four[I].Y, Corners[I][1]) << Labels[I];
    EXPECT_EQ(Four[I].Width, 640) << Labels[I];
    EXPECT_EQ(Four[I].Height, 480) << Labels[I];
  }
  Hub->SetViewportLayout(Engine.GetWorld(), EViewportLayoutEnum::VL_Perspective);
  Client->LayoutPlayers();
  const std::vector<UKelvoViewportClient::FLabelledView> One = Client->GetLabelledViews({1600, 1000});
  ASSERT_EQ(One.size(), 1u);
  EXPECT_EQ(One[0].Label, "Perspective");
  // The single view gets the whole width beside the column: 1600 - 320.
  EXPECT_EQ(One[0].Width, 1280);
  EXPECT_EQ(UKelvoViewportClient::GetViewLabel(2, false), "") << "no fixed view without the four views";
  // The four views have the indices 0 to 3, so 4 is past the last one and gets an empty label.
  EXPECT_EQ(UKelvoViewportClient::GetViewLabel(4, true), "");
}

TEST_F(ViewportClientTest, AWindowWithoutHeightLaysOutNothing) {
  // Lays out the full window first, so there is a known result that the second call must leave
  // alone.
  Client->LayoutPlayers();
  Client->SetViewportSize(FVector2D(1600, 0));
  // A band of 40 has no meaningful share of a height of 0, so the layout has to keep its old
  // fractions instead of working out new ones.
  Client->MenuBarHeightInPixels = 40;
  Client->LayoutPlayers();
  ExpectRect(Client->GetLocalPlayers().front(), {1, 1, 0, 0}, "unchanged");
}

TEST_F(ViewportClientTest, AScreenshotWaitsItsPassesAndTheMenuBandComesBackAfterIt) {
  // The request is static state, so one left by an earlier test would spoil the first check; it is
  // cleared again at the end.
  FScreenshotRequest::Reset();
  Client->MenuBarHeightInPixels = 40;
  Client->SidePanelWidthInPixels = 320;
  Client->ScreenShotFileName = "/tmp/shot.png";
  // One is used up by each LayoutPlayers call: after two calls there is no request yet, and the
  // third one makes it.
  Client->ScreenShotCountdown = 3;
  Client->LayoutPlayers();
  Client->LayoutPlayers();
  EXPECT_FALSE(FScreenshotRequest::IsScreenshotRequested());
  Client->LayoutPlayers();
  EXPECT_TRUE(FScreenshotRequest::IsScreenshotRequested());
  EXPECT_EQ(FScreenshotRequest::GetFilename(), "/tmp/shot.png");
  Client->LayoutPlayers();  // the shot's frame: the whole window
  ExpectRect(Client->GetLocalPlayers().front(), {1, 1, 0, 0}, "shot");
  // The fifth call is the first after the shot's frame. The band and the column have their former
  // sizes again, and the view is back to 0.8 by 0.96.
  Client->LayoutPlayers();
  EXPECT_EQ(Client->MenuBarHeightInPixels, 40u);
  EXPECT_EQ(Client->SidePanelWidthInPixels, 320u);
  ExpectRect(Client->GetLocalPlayers().front(), {0.8, 0.96, 0, 0.04}, "after the shot");
  FScreenshotRequest::Reset();
}

TEST_F(ViewportClientTest, RenderAnimationRecordsTheAnimationFrameByFrame) {
  FTempDir Dir;
  auto* Animation = NewObject<UKelvoAnimation>(Hub);
  Animation->SetCurrentTime(0.0f);
  Animation->CreateKeyframe(std::vector<float>(12, 1.0f), false, false);
  Animation->SetCurrentTime(0.5f);
  Animation->CreateKeyframe(std::vector<float>(12, 2.0f), false, false);
  ASSERT_NEAR(Animation->GetLength(), 0.5f, 1e-6);
  // The keys are at 0 and 0.5 seconds, so 24 frames a second make 0.5 * 24 = 12 frames, the number
  // expected of the draws and of the file.
  IConsoleManager::Get().FindConsoleVariable("KELVO.Movie.FPS")->Set(24);
  // Through its registered name.
  const std::optional<bool> Recorded = Client->CallFunctionByName<bool(UKelvoAnimation*, FString, int32, int32)>(
      "RenderAnimation", Animation, Dir / "anim.mp4", int32(64), int32(48));
  ASSERT_TRUE(Recorded.has_value());
  EXPECT_TRUE(*Recorded);
  EXPECT_EQ(Client->Draws, 12);
  const auto Movie = kelvo::test::ReadMovie(Dir / "anim.mp4");
  ASSERT_TRUE(Movie);
  EXPECT_EQ(Movie->FrameCount, 12);
  EXPECT_EQ(Movie->Width, 64);

  // The hub forwards to the engine's viewport client, sized by the movie console variables.
  IConsoleManager::Get().FindConsoleVariable("KELVO.Movie.HRes")->Set(32);
  IConsoleManager::Get().FindConsoleVariable("KELVO.Movie.VRes")->Set(24);
  UGameEngine* GameEngine = GEngine();
  UGameViewportClient* Previous = GameEngine->GameViewport;
  GameEngine->GameViewport = Client;
  EXPECT_TRUE(Hub->RenderAnimation(Animation, Dir / "hub.mp4"));
  // Put back at once, because the next check needs the engine's own client in place.
  GameEngine->GameViewport = Previous;
  // The engine's own client is not the application's, and no client records nothing.
  EXPECT_FALSE(Hub->RenderAnimation(Animation, Dir / "other.mp4"));
  GameEngine->GameViewport = nullptr;
  EXPECT_FALSE(Hub->RenderAnimation(Animation, Dir / "other.mp4"));
  GameEngine->GameViewport = Previous;
  EXPECT_FALSE(std::filesystem::exists(Dir / "other.mp4"));
  // Sets the movie size back to a full one, so that later recordings don't come out at 32 x 24.
  IConsoleManager::Get().FindConsoleVariable("KELVO.Movie.HRes")->Set(1920);
  IConsoleManager::Get().FindConsoleVariable("KELVO.Movie.VRes")->Set(1080);
  const auto FromHub = kelvo::test::ReadMovie(Dir / "hub.mp4");
  ASSERT_TRUE(FromHub);
  EXPECT_EQ(FromHub->Width, 32);
  // Still 12, as the frame rate of 24 has not been touched since the first recording.
  EXPECT_EQ(FromHub->FrameCount, 12);

  // A rate of 0 is taken as 1 frame a second: half a second gives no frame, so no recording.
  IConsoleManager::Get().FindConsoleVariable("KELVO.Movie.FPS")->Set(0);
  EXPECT_FALSE(Client->RenderAnimation(Animation, Dir / "empty.mp4", 64, 48));
  EXPECT_FALSE(std::filesystem::exists(Dir / "empty.mp4"));
  IConsoleManager::Get().FindConsoleVariable("KELVO.Movie.FPS")->Set(60);
  // With the rate at 60 the animation has frames again, so the two refusals below come from the
  // null animation and from the odd width of 63.
  EXPECT_FALSE(Client->RenderAnimation(nullptr, Dir / "none.mp4", 64, 48));
  EXPECT_FALSE(Client->RenderAnimation(Animation, Dir / "odd.mp4", 63, 48));
}

}  // namespace

namespace {

TEST_F(ViewportClientTest, TheHubsHighResolutionShotNeedsTheApplicationsClient) {
  UGameEngine* GameEngine = GEngine();
  ASSERT_NE(GameEngine, nullptr);
  UGameViewportClient* Previous = GameEngine->GameViewport;
  // Reads the two counters when called, so the same lambda serves for the values before and after
  // a request.
  const auto Counters = [this] { return std::pair(Hub->StillRenders, Hub->MonthlyTotalRenders); };
  const auto Before = Counters();
  const FTempDir Dir;
  const FString Shot = Dir / "shot.png";

  // The engine's own client is not the application's: nothing happens.
  ASSERT_NE(Previous, nullptr);
  ASSERT_FALSE(Previous->IsA(UKelvoViewportClient::StaticClass()));
  // A call that is turned away must leave both the viewport's request and the render counters
  // untouched.
  Hub->TakeHighResScreenShot(640, 360, 2, false, Shot);
  EXPECT_FALSE(Previous->GetGameViewport()->IsHighResScreenshotRequested());
  EXPECT_EQ(Counters(), Before);

  GameEngine->GameViewport = Client;
  FViewport* Viewport = Client->GetGameViewport();
  ASSERT_NE(Viewport, nullptr);
  // The multiplier of 100 is held to 10, which still asks for a width of 20000, so the request is
  // refused and not counted.
  Hub->TakeHighResScreenShot(2000, 1000, 100, false, Shot);  // 10 x 2000 is beyond any texture
  EXPECT_FALSE(Viewport->IsHighResScreenshotRequested());
  EXPECT_EQ(Counters(), Before);

  // The multiplier of 25 is held to 10 as well, but 640 x 360 then gives 6400 x 3600, which is
  // accepted.
  const std::optional<bool> Called = Hub->CallFunctionByName<void(int32, int32, float, bool, FString)>(
      "TakeHighResScreenShot", int32(640), int32(360), 25.0f, true, Shot);
  EXPECT_TRUE(Called.value_or(false));
  EXPECT_TRUE(Viewport->IsHighResScreenshotRequested());
  const FHighResScreenshotConfig& Config = GetHighResScreenshotConfig();
  EXPECT_EQ(Config.ResolutionX, 6400u);
  EXPECT_EQ(Config.ResolutionY, 3600u);
  EXPECT_EQ(Config.FilenameOverride, Shot);
  EXPECT_TRUE(Config.bMaskEnabled);
  // Both counters go up by one for the accepted request, although no frame has been drawn yet.
  EXPECT_EQ(Counters(), std::pair(Before.first + 1, Before.second + 1));

  // The request is still pending, so it is dropped before the engine gets its own client back; no
  // shot is meant to be taken here.
  Viewport->ClearHighResScreenshotRequest();
  GameEngine->GameViewport = Previous;
}

}  // namespace

TEST(FixedViewTest, TheOtherThreeQuadViewsLookAtTheBoxFromTheFrontTheSideAndTheTop) {
  // The centre is (10, 0, 30) and lies off the origin in X and Z, so a view aimed at the origin
  // would fail the centring check.
  const FBox Box(FVector(-10, -20, 0), FVector(30, 20, 60));
  constexpr double Aspect = 2.0;
  // Index 1 looks along +X, 2 along -Y and 3 straight down.
  const struct {
    int32 Player;
    FVector Forward;
  } Cases[] = {{1, FVector(1, 0, 0)}, {2, FVector(0, -1, 0)}, {3, FVector(0, 0, -1)}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Player);
    const std::optional<FMinimalViewInfo> View = UKelvoViewportClient::GetFixedView(Case.Player, Box, Aspect);
    ASSERT_TRUE(View);
    EXPECT_EQ(View->ProjectionMode, ECameraProjectionMode::Orthographic);
    FVector Forward, Right, Up;
    View->Rotation.GetAxes(Forward, Right, Up);
    EXPECT_TRUE(Forward.Equals(Case.Forward)) << Forward.X << " " << Forward.Y << " " << Forward.Z;
    // Every corner of the box is in front of the camera and inside the view, the box centred.
    const FVector ToCentre = Box.GetCenter() - View->Location;
    EXPECT_NEAR(ToCentre.Dot(Right), 0.0, 1e-6);
    EXPECT_NEAR(ToCentre.Dot(Up), 0.0, 1e-6);
    // OrthoWidth spans the whole width, and the height follows from the aspect: half the width
    // divided by 2.
    const double HalfWidth = View->OrthoWidth * 0.5, HalfHeight = HalfWidth / Aspect;
    // The largest share of the half view that a corner reaches. From the front the box reaches 30
    // up and down, so a share above 0.8 means a half height below 37.5.
    double Widest = 0;
    for (int32 Corner = 0; Corner < 8; ++Corner) {
      // The three bits of the number choose between the ends of X, Y and Z: corner 5, binary 101,
      // takes Max.X, Min.Y and Max.Z, which is (30, -20, 60).
      const FVector Point((Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y,
                          (Corner & 4) ? Box.Max.Z : Box.Min.Z);
      const FVector Seen = Point - View->Location;
      EXPECT_GT(Seen.Dot(Forward), 0.0);
      EXPECT_LE(std::abs(Seen.Dot(Right)), HalfWidth);
      EXPECT_LE(std::abs(Seen.Dot(Up)), HalfHeight);
      Widest = std::max({Widest, std::abs(Seen.Dot(Right)) / HalfWidth, std::abs(Seen.Dot(Up)) / HalfHeight});
    }
    // Framed, not lost in the middle of the view.
    EXPECT_GT(Widest, 0.8);
  }
  // Index 0 is the perspective view, which has no fixed camera, and 4 and -1 lie outside the four
  // views, so these give an empty result.
  for (const int32 Player : {0, 4, -1}) EXPECT_FALSE(UKelvoViewportClient::GetFixedView(Player, Box, Aspect));
}
