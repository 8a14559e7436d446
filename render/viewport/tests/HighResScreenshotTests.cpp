// The game viewport's high-resolution screenshot, asked for through the hub
// and taken by the application's viewport client on the next engine frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "engine/core/FileHelper.h"
#include "engine/core/Log.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/Canvas.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/Pawn.h"
#include "engine/framework/ProceduralMeshComponent.h"
#include "engine/framework/World.h"
#include "engine/framework/LocalPlayer.h"
#include "engine/framework/Viewport.h"
#include "engine/image/ImageDecoder.h"
#include "render/viewport/KelvoViewportClient.h"
#include "session/KelvoSubsystem.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

// Differs from the black that Draw leaves outside the views, so one pixel tells a view from a free
// band.
constexpr FColor ViewGrey(128, 128, 128);

// Paints each local player's rectangle grey and leaves the rest black, so a
// shot shows whether the menu band was left free.
class URectViewportClient : public UKelvoViewportClient {
  KELVO_CLASS(URectViewportClient, UKelvoViewportClient)
 public:
  void Draw(FViewport* InViewport, FCanvas* SceneCanvas) override {
    (void)InViewport;
    const FIntPoint Size = SceneCanvas->GetSize();
    const std::span<FColor> Pixels = SceneCanvas->GetPixels();
    for (const ULocalPlayer* Player : GetLocalPlayers()) {
      // Turns a fraction of the canvas into a whole pixel. In a shot 36 pixels high, a band of 0.1
      // would start the view at lround(3.6) = 4, leaving rows 0 to 3 black, which the top-left
      // pixel would show.
      const auto Edge = [](double Fraction, int32 Side) { return static_cast<int32>(std::lround(Fraction * Side)); };
      const int32 X0 = Edge(Player->Origin.X, Size.X), Y0 = Edge(Player->Origin.Y, Size.Y);
      // Origin and size are rounded apart and can add up to one pixel too many: 0.5 and 0.5 of a
      // side of 5 give 3 + 3 = 6. The clamp keeps the loops inside the canvas.
      const int32 X1 = std::min(Size.X, X0 + Edge(Player->Size.X, Size.X));
      const int32 Y1 = std::min(Size.Y, Y0 + Edge(Player->Size.Y, Size.Y));
      for (int32 Y = Y0; Y < Y1; ++Y)
        for (int32 X = X0; X < X1; ++X) Pixels[static_cast<std::size_t>(Y) * Size.X + X] = ViewGrey;
    }
  }
};
KELVO_IMPLEMENT_CLASS(URectViewportClient, "RectViewportClient", "/Script/KelvoTests")

struct FShot {
  int32 Width = 0;
  int32 Height = 0;
  FColor TopLeft;
};

// Gives nothing when the file is missing, is not a PNG, does not decode or holds less than one
// pixel, so a caller has one check to make before it compares sizes and colour.
std::optional<FShot> ReadShot(const FString& Path) {
  std::vector<uint8> Bytes;
  if (!FFileHelper::LoadFileToArray(Bytes, Path)) return std::nullopt;
  if (FImageDecoder::DetectFormat(Bytes) != EImageFormat::PNG) return std::nullopt;
  const TOptional<FDecodedImage> Image = FImageDecoder::Decode(Bytes);
  if (!Image || Image->BGRA.size() < 4) return std::nullopt;
  // The decoded bytes run blue, green, red, alpha, while FColor takes red first, hence the indices
  // 2, 1, 0, 3.
  return FShot{Image->Width, Image->Height, FColor(Image->BGRA[2], Image->BGRA[1], Image->BGRA[0], Image->BGRA[3])};
}

// Sorted because a directory iterator promises no order; without it two listings of the same
// folder could compare unequal.
std::vector<FString> FilesIn(const FString& Folder) {
  std::vector<FString> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder)) Names.push_back(Entry.path().filename());
  std::sort(Names.begin(), Names.end());
  return Names;
}

// Puts a client that paints flat rectangles in the engine's place for the length of a test, with a
// menu band set, so that a shot asked for through the hub reaches it on the next tick.
class HighResScreenshotTest : public ::testing::Test {
 protected:
  static constexpr uint32 Band = 100;  // a tenth of the window

  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    Client = NewObject<URectViewportClient>(Engine.GetLoop().GetGameInstance());
    Client->Init(Engine.GetLoop().GetGameInstance());
    Client->SetViewportSize(FVector2D(1600, 1000));
    Client->MenuBarHeightInPixels = Band;
    Client->LayoutPlayers();
    // Kept so that TearDown can hand the engine its own client back while the engine member is
    // still alive; gtest destroys the fixture's members after TearDown.
    Previous = GEngine()->GameViewport;
    GEngine()->GameViewport = Client;
  }
  void TearDown() override {
    if (GEngine()) GEngine()->GameViewport = Previous;
  }
  // Through the name the content calls it by, then one engine frame.
  void AskThroughTheHub(int32 ResX, int32 ResY, float Multiplier, const FString& File, bool bMask = false) {
    const std::optional<bool> Called = Hub->CallFunctionByName<void(int32, int32, float, bool, FString)>(
        "TakeHighResScreenShot", ResX, ResY, Multiplier, bMask, File);
    // An empty result, like a false one, counts as a failed call.
    ASSERT_TRUE(Called.value_or(false));
    // The request must be pending before the tick. Otherwise a cleared flag afterwards would not
    // prove that the frame had dealt with it.
    ASSERT_TRUE(GEngine()->GameViewport->GetGameViewport()->IsHighResScreenshotRequested());
    Engine.GetLoop().Tick();
  }
  // Checks that taking a shot, or failing to, left the layout as SetUp made it: a band of 100 in a
  // height of 1000 puts the view at 0.1 with a height of 0.9.
  void ExpectBandBack(const char* Label) const {
    EXPECT_EQ(Client->MenuBarHeightInPixels, Band) << Label;
    const ULocalPlayer* Player = Client->GetLocalPlayers().front();
    EXPECT_NEAR(Player->Origin.Y, 0.1, 1e-6) << Label;
    EXPECT_NEAR(Player->Size.Y, 0.9, 1e-6) << Label;
  }

  kelvo::test::FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = nullptr;
  URectViewportClient* Client = nullptr;
  UGameViewportClient* Previous = nullptr;
  FTempDir Dir;
};

TEST_F(HighResScreenshotTest, TheNextFrameWritesTheShotAtItsSizeWithoutTheMenuBand) {
  struct FCase {
    const char* Label;
    float Multiplier;
    int32 Width, Height;
  };
  // The size asked for is 64 x 36 in each case. A multiplier of 2 gives 128 x 72, and 0.5 is
  // raised to 1, so that shot stays 64 x 36.
  const FCase Cases[] = {{"1x", 1.0f, 64, 36}, {"2x", 2.0f, 128, 72}, {"below 1 is 1x", 0.5f, 64, 36}};
  for (const FCase& Case : Cases) {
    const FString File = Dir / (FString(Case.Label) + ".png");
    // Made anew for each case, so the message of an earlier shot can't satisfy the check of a
    // later one.
    FScopedLogCapture Log;
    AskThroughTheHub(64, 36, Case.Multiplier, File);
    EXPECT_FALSE(Client->GetGameViewport()->IsHighResScreenshotRequested()) << Case.Label;
    const std::optional<FShot> Shot = ReadShot(File);
    ASSERT_TRUE(Shot) << Case.Label;
    EXPECT_EQ(Shot->Width, Case.Width) << Case.Label;
    EXPECT_EQ(Shot->Height, Case.Height) << Case.Label;
    // The view reaches the top edge: the band is not in the shot.
    EXPECT_EQ(Shot->TopLeft, ViewGrey) << Case.Label;
    EXPECT_TRUE(Log.Contains("High-resolution screenshot written to " + File)) << Case.Label;
    ExpectBandBack(Case.Label);
  }
  // The shot is written once, not every frame.
  std::filesystem::remove(Dir / "1x.png");
  // The file was just removed, so if it came back after this tick, the request would have outlived
  // its frame.
  Engine.GetLoop().Tick();
  EXPECT_FALSE(std::filesystem::exists(Dir / "1x.png"));
}

TEST_F(HighResScreenshotTest, AFileThatCannotBeWrittenIsLoggedAndLeavesNothingBehind) {
  ASSERT_TRUE(FFileHelper::SaveStringToFile("not a folder", Dir / "plain"));
  ASSERT_TRUE(FFileHelper::SaveStringToFile("kept", Dir / "kept.png"));
  std::filesystem::create_symlink(Dir / "kept.png", Dir / "link.png");
  struct FCase {
    const char* Label;
    FString File;
    const char* Reason;
  };
  // Each path fails for a different reason, and the text in the third column must appear in the
  // log, so one general message for them would not pass.
  const FCase Cases[] = {
      {"a folder that is a file", Dir / "plain/shot.png", "cannot look at it"},
      {"a missing folder", Dir / "missing/shot.png", "cannot create a file in its folder"},
      {"a symbolic link", Dir / "link.png", "symbolic link"},
      {"a folder", Dir.Get(), "no file name"},
  };
  // Taken after the three entries above are made. Comparing the whole listing later also catches a
  // temporary file left behind under another name.
  const std::vector<FString> Before = FilesIn(Dir.Get());
  for (const FCase& Case : Cases) {
    FScopedLogCapture Log;
    AskThroughTheHub(64, 36, 1.0f, Case.File);
    EXPECT_FALSE(Client->GetGameViewport()->IsHighResScreenshotRequested()) << Case.Label;
    const std::vector<FLogLine> Lines = Log.GetLines();
    // One line has to meet the three conditions together; an error without the reason, or the
    // reason at a lower verbosity, does not count.
    const bool bLogged = std::any_of(Lines.begin(), Lines.end(), [&Case](const FLogLine& Line) {
      return Line.Verbosity == ELogVerbosity::Error &&
             Line.Message.find("High-resolution screenshot not taken") != FString::npos &&
             Line.Message.find(Case.Reason) != FString::npos;
    });
    EXPECT_TRUE(bLogged) << Case.Label;
    EXPECT_EQ(FilesIn(Dir.Get()), Before) << Case.Label;
    ExpectBandBack(Case.Label);
  }
  // The link must still be a link and its target must still hold its text, so the shot neither
  // replaced the link nor wrote through it.
  EXPECT_TRUE(std::filesystem::is_symlink(Dir / "link.png"));
  FString Kept;
  ASSERT_TRUE(FFileHelper::LoadFileToString(Kept, Dir / "kept.png"));
  EXPECT_EQ(Kept, "kept");
}

TEST_F(HighResScreenshotTest, TheCustomDepthMaskBecomesTheShotsAlpha) {
  // The application's own client, drawing the world: a square in front of
  // the player whose mesh renders custom depth.
  UGameInstance* Instance = Engine.GetLoop().GetGameInstance();
  auto* Drawing = NewObject<UKelvoViewportClient>(Instance);
  Drawing->Init(Instance);
  Drawing->SetViewportSize(FVector2D(640, 360));
  Drawing->LayoutPlayers();
  // Takes the place of the flat client from SetUp; TearDown still restores the engine's own.
  GEngine()->GameViewport = Drawing;
  UWorld* World = Engine.GetWorld();
  APlayerController* Player = World->GetFirstPlayerController();
  ASSERT_NE(Player, nullptr);
  APawn* Pawn = World->SpawnActor<APawn>();
  Pawn->SetActorLocationAndRotation(FVector(0, 0, 0), FRotator(0, 0, 0));
  Player->Possess(Pawn);
  AActor* Square = World->SpawnActor<AActor>();
  auto* Mesh = Square->AddComponent<UProceduralMeshComponent>("Mesh");
  Square->SetRootComponent(Mesh);
  Mesh->RegisterComponent();
  // The index list holds the two triangles in both windings, so the square can be seen whichever
  // side counts as the front.
  ASSERT_TRUE(Mesh->CreateMeshSection_LinearColor(
      0, {{300, -60, -60}, {300, 60, -60}, {300, 60, 60}, {300, -60, 60}}, {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2},
      std::vector<FVector>(4, FVector(-1, 0, 0)), {}, {}, {}, {}, {}, {}, false));
  Mesh->SetRenderCustomDepth(true);
  Mesh->SetCustomDepthStencilValue(1);
  // Four bytes a pixel with alpha last: in a 64 wide image, pixel (32, 18) has its alpha at (18 *
  // 64 + 32) * 4 + 3 = 4739.
  const auto AlphaAt = [](const FDecodedImage& Image, int32 X, int32 Y) {
    return Image.BGRA[(static_cast<size_t>(Y) * Image.Width + X) * 4 + 3];
  };
  // The masked shot comes first, so the opaque one also shows that the mask setting does not stick
  // from one request to the next.
  for (const bool bMask : {true, false}) {
    const FString File = Dir / (bMask ? "masked.png" : "opaque.png");
    AskThroughTheHub(64, 36, 1.0f, File, bMask);
    std::vector<uint8> Bytes;
    ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, File)) << bMask;
    const TOptional<FDecodedImage> Image = FImageDecoder::Decode(Bytes);
    ASSERT_TRUE(Image.has_value());
    EXPECT_EQ(AlphaAt(*Image, 32, 18), 255) << "the square";
    // Only the masked shot tells the two pixels apart: 255 on the square and 0 here. Without the
    // mask both are 255.
    EXPECT_EQ(AlphaAt(*Image, 2, 18), bMask ? 0 : 255) << "beside it: outside the mask";
  }
  EXPECT_FALSE(Drawing->bDrawMaskAsAlpha) << "the views on screen stay opaque";
  Player->UnPossess();
  Pawn->Destroy();
  Square->Destroy();
}

TEST_F(HighResScreenshotTest, WithoutARequestNoFileIsWritten) {
  FScopedLogCapture Log;
  for (int Frame = 0; Frame < 3; ++Frame) Engine.GetLoop().Tick();
  // Called directly as well, since the ticks alone would not show what the client answers when
  // nothing is pending.
  EXPECT_FALSE(Client->TakeHighResScreenshotIfRequested());
  EXPECT_TRUE(FilesIn(Dir.Get()).empty());
  EXPECT_FALSE(Log.Contains("High-resolution screenshot"));
}

}  // namespace
