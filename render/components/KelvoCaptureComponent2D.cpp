/*
 * Reads the capture's render target back as PNG bytes, and turns raw pixels or encoded images into
 * textures. The latest-capture functions send their PNG through the same decoding path as image
 * files. Static textures all end in CreateTexture, which checks, fills, builds mips and then
 * updates the resource; dynamic ones are written straight into the locked top mip and get no chain
 * here. TextureTarget is the shared state: read-back gives nothing until a valid target is set,
 * for instance by MakeCustomRenderTarget.
 */
#include "render/components/KelvoCaptureComponent2D.h"

#include <cstring>
#include <limits>

#include "engine/core/FileHelper.h"
#include "engine/framework/CameraComponent.h"
#include "engine/image/ImageDecoder.h"
#include "engine/image/ImageEncoder.h"
#include "engine/image/Texture2DDynamic.h"
#include "engine/image/TextureRenderTarget2D.h"
#include "render/components/CaptureMipChain.h"

KELVO_IMPLEMENT_CLASS(UKelvoCaptureComponent2D, "KelvoCaptureComponent2D", "/Script/KELVO")

namespace {

constexpr int32 MaxTextureSize = 16384;
const FString CaptureImageName = "MatCapture";

// Decoded BGRA pixels, or nothing when the bytes are no image we read.
TOptional<FDecodedImage> DecodeBgra(const std::vector<uint8>& FileData) {
  if (FImageDecoder::DetectFormat(FileData) == EImageFormat::Unknown) return {};
  TOptional<FDecodedImage> Image = FImageDecoder::Decode(FileData);
  // Caps the pixels at what an int32 byte count can hold. At four bytes per pixel a 23170 x 23170
  // image passes and 23171 x 23171 does not.
  if (!Image || Image->BGRA.empty() || Image->BGRA.size() > static_cast<std::size_t>(std::numeric_limits<int32>::max()))
    return {};
  return Image;
}

}  // namespace

// Functions are registered under these strings, separately from the C++ names, so renaming a
// method does not require changing its string, and changing a string changes the name content has
// to use.
void UKelvoCaptureComponent2D::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("ConstructNewTexture", &UKelvoCaptureComponent2D::ConstructNewTexture);
  Class.AddMemberFunction("ConvertAndSaveRenderTarget", &UKelvoCaptureComponent2D::ConvertAndSaveRenderTarget);
  Class.AddMemberFunction("CopyCameraSettingsToSceneCapture",
                          &UKelvoCaptureComponent2D::CopyCameraSettingsToSceneCapture);
  Class.AddMemberFunction("CreateTexture", &UKelvoCaptureComponent2D::CreateTexture);
  Class.AddMemberFunction("CreateTextureFromFileData", &UKelvoCaptureComponent2D::CreateTextureFromFileData);
  Class.AddMemberFunction("CreateTextureDynamicFromFileData",
                          &UKelvoCaptureComponent2D::CreateTextureDynamicFromFileData);
  Class.AddMemberFunction("GenerateMipMaps", &UKelvoCaptureComponent2D::GenerateMipMaps);
  Class.AddMemberFunction("GetLatestCaptureTexture", &UKelvoCaptureComponent2D::GetLatestCaptureTexture);
  Class.AddMemberFunction("GetLatestCaptureTextureDynamic", &UKelvoCaptureComponent2D::GetLatestCaptureTextureDynamic);
  Class.AddMemberFunction("MakeCustomRenderTarget", &UKelvoCaptureComponent2D::MakeCustomRenderTarget);
}

std::vector<uint8> UKelvoCaptureComponent2D::ReadBackAsPng(bool bInvert) const {
  // A missing target, a target without a resource and a failed read all give an empty result,
  // which callers take as the failure sign.
  FRenderTarget* Resource = IsValid(TextureTarget) ? TextureTarget->GameThread_GetRenderTargetResource() : nullptr;
  std::vector<FColor> Pixels;
  if (!Resource || !Resource->ReadPixels(Pixels)) return {};
  const FIntPoint Size = Resource->GetSizeXY();
  std::vector<uint8> Rgba;
  Rgba.reserve(Pixels.size() * 4);
  for (const FColor& Pixel : Pixels) {
    // Channels are written one by one because the encoder is told RGBA8, whatever order FColor
    // stores them in. With bInvert a stored alpha of 55 becomes 200.
    Rgba.insert(Rgba.end(), {Pixel.R, Pixel.G, Pixel.B, static_cast<uint8>(bInvert ? 255 - Pixel.A : Pixel.A)});
  }
  TOptional<std::vector<uint8>> Png = FImageEncoder::EncodePNG({Size.X, Size.Y, EPngPixelLayout::RGBA8, Rgba});
  return Png ? std::move(*Png) : std::vector<uint8>();
}

UTexture2D* UKelvoCaptureComponent2D::ConstructNewTexture(int32 InSizeX, int32 InSizeY) {
  return UTexture2D::CreateTransient(InSizeX, InSizeY, EPixelFormat::PF_B8G8R8A8);
}

void UKelvoCaptureComponent2D::ConvertAndSaveRenderTarget(FString FileName, int32 DownResFactor) {
  (void)DownResFactor;  // the file always has the target's full size
  if (FileName.empty()) return;
  const std::vector<uint8> Png = ReadBackAsPng(false);
  // Nothing is saved after a failed read-back, so a file already at FileName stays as it is.
  if (!Png.empty()) FFileHelper::SaveArrayToFile(Png, FileName);
}

void UKelvoCaptureComponent2D::CopyCameraSettingsToSceneCapture(UCameraComponent* SrcCamera) {
  if (!IsValid(SrcCamera)) return;
  FOVAngle = SrcCamera->FieldOfView;
  FMinimalViewInfo View;
  SrcCamera->GetCameraView(0.0f, View);
  // Assigning the camera's settings replaces the whole struct, so the capture's own blendables are
  // moved aside first and put back after. The camera's blendables are dropped.
  FWeightedBlendables Kept = std::move(PostProcessSettings.WeightedBlendables);
  PostProcessSettings = View.PostProcessSettings;
  PostProcessSettings.WeightedBlendables = std::move(Kept);
}

UTexture2D* UKelvoCaptureComponent2D::CreateTexture(const std::vector<uint8>& PixelData, int32 InSizeX, int32 InSizeY,
                                                    EPixelFormat InFormat, FName BaseName, bool bSRGB,
                                                    UTexture2D* Texture2D) {
  const int32 BlockBytes = GetPixelFormatBlockBytes(InFormat);
  // These checks and the length check come before PrepareForPixels, because that call may already
  // change the texture passed in.
  if (InSizeX <= 0 || InSizeY <= 0 || InSizeX > MaxTextureSize || InSizeY > MaxTextureSize || BlockBytes <= 0)
    return nullptr;
  // Every format here has 1 x 1 blocks, so any positive size is whole blocks.
  const std::size_t MipBytes = static_cast<std::size_t>(InSizeX) * InSizeY * static_cast<std::size_t>(BlockBytes);
  // The length must match exactly: 4 x 4 pixels in PF_B8G8R8A8 need 64 bytes, with no row padding.
  if (PixelData.size() != MipBytes) return nullptr;

  // The texture's earlier pixels give way to the new ones.
  UTexture2D* Texture = UTexture2D::PrepareForPixels(Texture2D, BaseName, InSizeX, InSizeY, InFormat, bSRGB);
  if (!Texture) return nullptr;
  Texture->PlatformData.Mips.front().BulkData = PixelData;
  // The chain is made from mip 0, so the pixels must be in place first, and UpdateResource comes
  // last so that it sees the finished levels.
  GenerateMipMaps(Texture);
  Texture->UpdateResource();
  return Texture;
}

UTexture2D* UKelvoCaptureComponent2D::CreateTextureFromFileData(std::vector<uint8>& FileData, FString ImageName,
                                                                bool bSRGB, UTexture2D* Texture2D) {
  TOptional<FDecodedImage> Image = DecodeBgra(FileData);
  if (!Image) return nullptr;
  // The decoded size is checked again in CreateTexture, so an image with a side over
  // MaxTextureSize gives null even though it decoded.
  return CreateTexture(Image->BGRA, Image->Width, Image->Height, EPixelFormat::PF_B8G8R8A8,
                       FName("Texture_" + ImageName), bSRGB, Texture2D);
}

UTexture2DDynamic* UKelvoCaptureComponent2D::CreateTextureDynamicFromFileData(std::vector<uint8>& FileData,
                                                                              FString ImageName, bool bSRGB,
                                                                              UTexture2D* Texture2D) {
  (void)ImageName, (void)bSRGB, (void)Texture2D;
  TOptional<FDecodedImage> Image = DecodeBgra(FileData);
  if (!Image) return nullptr;
  UTexture2DDynamic* Texture = UTexture2DDynamic::Create(Image->Width, Image->Height);
  if (!Texture) return nullptr;
  // Set before UpdateResource so that the flag is in place when the resource is made.
  Texture->SRGB = true;
  Texture->UpdateResource();
  // With no resource there is nothing to lock. The texture is still returned, so a non-null result
  // does not prove that pixels were copied.
  if (!Texture->HasResource()) return Texture;
  uint32 Stride = 0;
  const std::span<uint8> Mip = Texture->LockTopMip(Stride);
  // Source rows are tightly packed, while the lock may pad its own. At width 100 a row is 400
  // bytes; with a stride of 512, row 2 goes from source offset 800 to 1024. A lock too small for
  // the image skips the copy.
  const std::size_t RowBytes = static_cast<std::size_t>(Image->Width) * 4;
  // Rows land at the lock's stride, last row first as the upload always went.
  if (Stride >= RowBytes && Mip.size() >= static_cast<std::size_t>(Stride) * Image->Height)
    for (int32 Row = Image->Height - 1; Row >= 0; --Row)
      std::memcpy(Mip.data() + static_cast<std::size_t>(Row) * Stride,
                  Image->BGRA.data() + static_cast<std::size_t>(Row) * RowBytes, RowBytes);
  // Runs whether or not the rows were copied, to pair with the lock above.
  Texture->UnlockTopMip();
  return Texture;
}

void UKelvoCaptureComponent2D::GenerateMipMaps(UTexture2D* Texture2D) {
  if (!IsValid(Texture2D)) return;
  // Changes only PlatformData. CreateTexture calls UpdateResource afterwards; another caller has
  // to do so itself for the new levels to reach the resource.
  kelvo::render::BuildMipChain(Texture2D->PlatformData);
}

UTexture2D* UKelvoCaptureComponent2D::GetLatestCaptureTexture() {
  std::vector<uint8> Png = ReadBackAsPng(bInvertAlphas);
  if (Png.empty()) return nullptr;
  // The null texture argument asks for a new texture on each call, so textures returned earlier
  // keep their pixels.
  return CreateTextureFromFileData(Png, CaptureImageName, true, nullptr);
}

UTexture2DDynamic* UKelvoCaptureComponent2D::GetLatestCaptureTextureDynamic() {
  std::vector<uint8> Png = ReadBackAsPng(bInvertAlphas);
  if (Png.empty()) return nullptr;
  return CreateTextureDynamicFromFileData(Png, CaptureImageName, true, nullptr);
}

void UKelvoCaptureComponent2D::MakeCustomRenderTarget(int32 Width, int32 Height,
                                                      UTextureRenderTarget2D* InTextureTarget) {
  (void)InTextureTarget;  // a new target every time
  // Earlier targets may still exist under this component, so each new one needs a name not yet in
  // use.
  const FName Name = FUObjectArray::Get().MakeUniqueName(UTextureRenderTarget2D::StaticClass(),
                                                         FName("KelvoCaptureTextureTarget"), this);
  auto* Target = NewObject<UTextureRenderTarget2D>(this, Name);
  Target->bAutoGenerateMips = false;
  Target->RenderTargetFormat = RTF_RGBA8_SRGB;
  Target->TargetGamma = 0.0f;
  // Alpha 0 in the cleared target reads back as 255 while bInvertAlphas is set.
  Target->ClearColor = FLinearColor(0, 0, 0, 0);
  // Format, gamma and clear colour are set before this call and the resource update, so both work
  // with the final settings. TextureTarget is assigned last, once the target is ready.
  Target->InitAutoFormat(Width, Height);
  Target->UpdateResourceImmediate(true);
  TextureTarget = Target;
}
