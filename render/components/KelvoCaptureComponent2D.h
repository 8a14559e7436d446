#pragma once
// UKelvoCaptureComponent2D: a scene capture for the content. It turns its
// render target into textures (named from "MatCapture") or a PNG file, takes a
// camera's view settings, gives itself a render target of a chosen size, and
// makes textures from raw pixels or image file bytes with its own mip chain.
// Every operation is a reflected function for the content's graphs.

#include <vector>

#include "engine/components/SceneCaptureComponent2D.h"
#include "engine/core/Name.h"
#include "engine/image/Texture.h"

class UCameraComponent;
class UTexture2DDynamic;
class UTextureRenderTarget2D;

class UKelvoCaptureComponent2D : public USceneCaptureComponent2D {
  KELVO_CLASS(UKelvoCaptureComponent2D, USceneCaptureComponent2D)

 public:
  static void RegisterFunctions(UClass& Class);

  // Captures read back for textures get each alpha complemented (the
  // engine's captures store 1 - opacity).
  bool bInvertAlphas = true;

 protected:
  // A transient PF_B8G8R8A8 texture; null for a size that is not positive.
  UTexture2D* ConstructNewTexture(int32 InSizeX, int32 InSizeY);
  // The render target's pixels, alpha as it is, as a PNG at FileName
  // (replaced atomically). DownResFactor takes no part.
  void ConvertAndSaveRenderTarget(FString FileName, int32 DownResFactor);
  // Field of view and post-process settings from the camera; the capture's
  // post-process materials stay.
  void CopyCameraSettingsToSceneCapture(UCameraComponent* SrcCamera);
  // A texture (a new one, or Texture2D refilled) of InSizeX x InSizeY holding
  // PixelData as mip 0, with a mip chain. Null, leaving Texture2D as it was,
  // for a bad size, a format without a size per pixel, or PixelData of
  // another length than the size needs.
  UTexture2D* CreateTexture(const std::vector<uint8>& PixelData, int32 InSizeX, int32 InSizeY, EPixelFormat InFormat,
                            FName BaseName, bool bSRGB, UTexture2D* Texture2D);
  // Decodes an image file's bytes (PNG, JPEG, BMP, HDR, EXR) into CreateTexture
  // as BGRA; null when they do not decode.
  UTexture2D* CreateTextureFromFileData(std::vector<uint8>& FileData, FString ImageName, bool bSRGB,
                                        UTexture2D* Texture2D);
  // The same into a new sRGB dynamic texture; ImageName, bSRGB and Texture2D
  // take no part.
  UTexture2DDynamic* CreateTextureDynamicFromFileData(std::vector<uint8>& FileData, FString ImageName, bool bSRGB,
                                                      UTexture2D* Texture2D);
  // Replaces the levels below mip 0 by a chain made from mip 0.
  void GenerateMipMaps(UTexture2D* Texture2D);
  // A new texture of the render target's pixels; null without a target.
  UTexture2D* GetLatestCaptureTexture();
  UTexture2DDynamic* GetLatestCaptureTextureDynamic();
  // A new RGBA8 sRGB render target of Width x Height, cleared, made the
  // capture's TextureTarget. InTextureTarget takes no part.
  void MakeCustomRenderTarget(int32 Width, int32 Height, UTextureRenderTarget2D* InTextureTarget);

 private:
  // The render target as PNG bytes; empty without a target or pixels.
  std::vector<uint8> ReadBackAsPng(bool bInvert) const;
};
