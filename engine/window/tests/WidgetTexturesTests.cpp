#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Float16.h"
#include "engine/image/Texture.h"
#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "engine/window/ImGuiSdlBackend.h"
#include "engine/window/WidgetDrawer.h"
#include "engine/window/WidgetTextures.h"
#include "engine/window/tests/ImGuiTestContext.h"

namespace {

using kelvo::window::FWidgetDrawer;
using kelvo::window::FWidgetTextures;

// One image, as the material rows and tiles show their textures.
class UImagePanel : public UUserWidget {
  KELVO_CLASS(UImagePanel, UUserWidget)
 public:
  UImage* Picture() const { return Cast<UImage>(GetWidgetFromName("Picture")); }

 protected:
  void BuildWidgetTree() override {
    auto* Box = ConstructWidget<UVerticalBox>("Box");
    SetRootWidget(Box);
    Box->AddChild(ConstructWidget<UImage>("Picture"));
  }
};
KELVO_IMPLEMENT_CLASS(UImagePanel, "ImagePanel", "/Script/WindowTests")

struct FSurfaceDeleter {
  void operator()(SDL_Surface* Surface) const noexcept { SDL_FreeSurface(Surface); }
};

// 2 x 2 pixels, B, G, R, A bytes: red, green on top, blue, white below.
UTexture2D* MakeQuadrants() {
  UTexture2D* Texture = UTexture2D::CreateTransient(2, 2);
  Texture->PlatformData.Mips[0].BulkData = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
  return Texture;
}

// The widget tree drawn with ImGui into an SDL software renderer on a surface: no display needed.
class WidgetTexturesTest : public ::testing::Test {
 protected:
  WidgetTexturesTest()
      : Surface(SDL_CreateRGBSurfaceWithFormat(0, 300, 300, 32, SDL_PIXELFORMAT_RGBA32)),
        Renderer(SDL_CreateSoftwareRenderer(Surface.get())) {
    Textures = std::make_unique<FWidgetTextures>(*Renderer);
    Drawer.SetTextures(Textures.get());
    Panel = CreateWidget<UImagePanel>(nullptr);
    FSlateBrush Brush;
    Brush.ImageSize = FVector2D(64, 64);
    Panel->Picture()->SetBrush(Brush);
  }

  // Two frames: ImGui lays a new window out on its first and shows it from the second.
  void Draw(bool bShown = true) {
    for (int Frame = 0; Frame < 2; ++Frame) {
      ImGui::NewFrame();
      Drawer.Draw(bShown ? std::vector<UObject*>{Panel} : std::vector<UObject*>{}, FVector2D(300, 300));
      ImGui::Render();
    }
    SDL_SetRenderDrawColor(Renderer.get(), 0, 0, 0, 255);
    SDL_RenderClear(Renderer.get());
    kelvo::window::RenderImGuiDrawData(*Renderer, *ImGui::GetDrawData());
    SDL_RenderPresent(Renderer.get());
    Textures->ReleaseUnused();
  }

  // R, G, B of the drawn image at a fraction of its width and height.
  std::array<int, 3> At(double U, double V) const {
    const FGeometry& G = Panel->Picture()->GetCachedGeometry();
    const int X = static_cast<int>(G.AbsolutePosition.X + G.LocalSize.X * U);
    const int Y = static_cast<int>(G.AbsolutePosition.Y + G.LocalSize.Y * V);
    const auto* Row = static_cast<const uint8*>(Surface->pixels) + static_cast<ptrdiff_t>(Y) * Surface->pitch;
    return {Row[X * 4], Row[X * 4 + 1], Row[X * 4 + 2]};
  }

  kelvo::window::FImGuiTestContext Context{300, 300};
  std::unique_ptr<SDL_Surface, FSurfaceDeleter> Surface;
  kelvo::window::FSdlRendererPtr Renderer;
  std::unique_ptr<FWidgetTextures> Textures;
  FWidgetDrawer Drawer;
  UImagePanel* Panel = nullptr;
};

TEST_F(WidgetTexturesTest, AnImageShowsItsTexturesPixels) {
  ASSERT_TRUE(Surface && Renderer) << SDL_GetError();
  Panel->Picture()->SetBrushFromTexture(MakeQuadrants());
  Draw();
  const FGeometry& G = Panel->Picture()->GetCachedGeometry();
  EXPECT_EQ(G.LocalSize.X, 64);
  EXPECT_EQ(G.LocalSize.Y, 64);
  const struct {
    double U, V;
    std::array<int, 3> Rgb;
  } Cases[] = {
      {0.25, 0.25, {255, 0, 0}}, {0.75, 0.25, {0, 255, 0}}, {0.25, 0.75, {0, 0, 255}}, {0.75, 0.75, {255, 255, 255}}};
  for (const auto& Case : Cases) EXPECT_EQ(At(Case.U, Case.V), Case.Rgb) << Case.U << ", " << Case.V;
}

TEST_F(WidgetTexturesTest, ATextureIsUploadedOnceAndAgainWhenItsPixelsChange) {
  ASSERT_TRUE(Surface && Renderer) << SDL_GetError();
  UTexture2D* Texture = MakeQuadrants();
  Panel->Picture()->SetBrushFromTexture(Texture);
  Draw();
  void* First = Textures->FindTexture(*Texture);
  Draw();
  EXPECT_EQ(Textures->FindTexture(*Texture), First);
  EXPECT_EQ(Textures->Num(), 1);

  // The top left pixel turns yellow: shown once the texture says its pixels changed.
  Texture->PlatformData.Mips[0].BulkData[1] = 255;
  Texture->UpdateResource();
  Draw();
  EXPECT_EQ(At(0.25, 0.25), (std::array<int, 3>{255, 255, 0}));

  // A frame that shows no image frees its texture.
  Draw(false);
  EXPECT_EQ(Textures->Num(), 0);
}

TEST_F(WidgetTexturesTest, HalfFloatPixelsShowThroughTheDisplayCurveAndNoPixelsShowTheTint) {
  ASSERT_TRUE(Surface && Renderer) << SDL_GetError();
  UTexture2D* Hdr = UTexture2D::CreateTransient(1, 1, EPixelFormat::PF_FloatRGBA);
  const std::array<FFloat16, 4> Linear = {FFloat16(0.5f), FFloat16(0.0f), FFloat16(1.0f), FFloat16(1.0f)};
  std::memcpy(Hdr->PlatformData.Mips[0].BulkData.data(), Linear.data(), sizeof(Linear));
  Panel->Picture()->SetBrushFromTexture(Hdr);
  Draw();
  const std::array<int, 3> Shown = At(0.5, 0.5);
  EXPECT_NEAR(Shown[0], 188, 2);  // linear 0.5 is 188 of 255 on an sRGB display
  EXPECT_EQ(Shown[1], 0);
  EXPECT_EQ(Shown[2], 255);

  UTexture2D* Empty = UTexture2D::CreateTransient(1, 1);
  Empty->PlatformData.Mips.clear();
  Panel->Picture()->SetBrushFromTexture(Empty);
  Panel->Picture()->SetColorAndOpacity(FLinearColor(0, 1, 0, 1));
  Draw();
  EXPECT_EQ(At(0.5, 0.5), (std::array<int, 3>{0, 255, 0}));
}

}  // namespace
