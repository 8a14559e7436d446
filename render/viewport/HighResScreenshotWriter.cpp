/*
 * Turns a screenshot request into a PNG file in one pass: check the name and size, draw the
 * client's views off-screen, pack the pixels into bytes, encode them and write the result. Each
 * step runs only if the one before it succeeded, and a failure sets OutError and returns false.
 * The mask setting has to agree across drawing, packing and encoding, so a single bMask value goes
 * to all three.
 */
#include "render/viewport/HighResScreenshotWriter.h"

#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "engine/core/OutputFile.h"
#include "engine/framework/Canvas.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/HighResScreenshot.h"
#include "engine/framework/Viewport.h"
#include "engine/image/ImageEncoder.h"
#include "engine/movie_pipeline/ParallelPngEncoder.h"
#include "render/viewport/KelvoViewportClient.h"

namespace kelvo::render {

namespace {

// The views drawn off-screen, rows top to bottom; empty when nothing was drawn.
// With the mask, each pixel's alpha is its custom-depth coverage.
std::vector<FColor> DrawViews(UGameViewportClient& Client, int32 Width, int32 Height, bool bMask) {
  // Null for another kind of viewport client, whose views are then drawn without switching the
  // mask.
  auto* Kelvo = Cast<UKelvoViewportClient>(&Client);
  if (Kelvo) Kelvo->bDrawMaskAsAlpha = bMask;
  // Turns the flag off however the function is left, also when an allocation throws. Otherwise
  // later draws by the same client would still put the mask in alpha. It sets false and does not
  // restore an earlier value.
  struct FMaskOff {
    UKelvoViewportClient* Client;
    ~FMaskOff() {
      if (Client) Client->bDrawMaskAsAlpha = false;
    }
  } MaskOff{Kelvo};
  FDummyViewport Viewport(&Client);
  Viewport.SetInitialSize(FIntPoint(Width, Height));
  Viewport.InitResource();
  FCanvas Canvas(&Viewport, Client.GetWorld(), ERHIFeatureLevel::SM5, FCanvas::CDM_DeferDrawing, 1.0f);
  Client.Draw(&Viewport, &Canvas);
  std::vector<FColor> Pixels;
  // The canvas defers its drawing, so the flush has to come before the pixels are read. If either
  // step fails, the pixels are dropped, since an empty result is how the caller recognises
  // failure.
  if (!Canvas.Flush_GameThread() || !Viewport.ReadPixels(Pixels)) Pixels.clear();
  Viewport.ReleaseResource();
  return Pixels;
}

// RGB, or RGBA when the shot keeps its mask.
std::vector<uint8> ToBytes(const std::vector<FColor>& Pixels, bool bAlpha) {
  // Written channel by channel, so the byte order is R, G, B whatever the layout of FColor in
  // memory. Two pixels give 6 bytes, or 8 with alpha.
  std::vector<uint8> Bytes;
  Bytes.reserve(Pixels.size() * (bAlpha ? 4 : 3));
  for (const FColor& Pixel : Pixels) {
    Bytes.insert(Bytes.end(), {Pixel.R, Pixel.G, Pixel.B});
    if (bAlpha) Bytes.push_back(Pixel.A);
  }
  return Bytes;
}

}  // namespace

bool WriteHighResScreenshot(UGameViewportClient& Client, const FHighResScreenshotConfig& Config, FString& OutFile,
                            FString& OutError) {
  const FString& Requested = Config.FilenameOverride;
  if (Requested.empty()) {
    OutError = "no file name for the screenshot";
    return false;
  }
  // Made absolute without folding "..": the kernel, not the text, says where that leads.
  std::error_code Ignored;
  // With an error code this overload does not throw on a failed lookup but returns an empty path.
  // The next line then falls back to the name as requested.
  const std::filesystem::path Absolute = std::filesystem::absolute(std::filesystem::path(Requested), Ignored);
  const FString File = Absolute.empty() ? Requested : FString(Absolute.string());
  const uint32 Width = Config.ResolutionX;
  const uint32 Height = Config.ResolutionY;
  // Checked while still unsigned and before anything is allocated, so zero and the upper limit are
  // the only bounds needed ahead of the int32 casts below.
  if (Width == 0 || Height == 0 || Width > FHighResScreenshotConfig::MaxTextureSize ||
      Height > FHighResScreenshotConfig::MaxTextureSize) {
    OutError = kelvo::str::Printf("%s: %u x %u is no size a screenshot can have", File.c_str(), Width, Height);
    return false;
  }
  // The pixels, the packed bytes and the PNG are all held in memory at once, so running out can
  // happen at several steps; one handler turns it into an ordinary error.
  try {
    const bool bMask = Config.bMaskEnabled;
    const std::vector<FColor> Pixels = DrawViews(Client, int32(Width), int32(Height), bMask);
    if (Pixels.empty()) {
      OutError = File + ": the views could not be drawn";
      return false;
    }
    const std::vector<uint8> Bytes = ToBytes(Pixels, bMask);
    FString EncodeError;
    // The layout must match what ToBytes packed, four bytes a pixel with the mask and three
    // without.
    const TOptional<std::vector<uint8>> Png = kelvo::movie_pipeline::EncodePngInParallel(
        {int32(Width), int32(Height), bMask ? EPngPixelLayout::RGBA8 : EPngPixelLayout::RGB8, Bytes}, &EncodeError);
    if (!Png) {
      OutError = File + ": " + EncodeError;
      return false;
    }
    if (!kelvo::file::WriteOutputFile(File, *Png, OutError)) return false;
  } catch (const std::bad_alloc&) {
    // The largest sizes the configuration allows need gigabytes.
    OutError = kelvo::str::Printf("%s: not enough memory for %u x %u pixels", File.c_str(), Width, Height);
    return false;
  }
  // Set only once the file has been written; on failure the caller's OutFile keeps its old value.
  OutFile = File;
  return true;
}

}  // namespace kelvo::render
