#include "engine/image/Texture.h"

KELVO_IMPLEMENT_CLASS(UTexture, "Texture", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(UTexture2D, "Texture2D", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(UTextureCube, "TextureCube", "/Script/Engine")

bool UTexture::LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) {
  FString Source;
  if (!Json.TryGetStringField("Source", Source)) return false;
  SourceFile = Context.ResolveRelativeFile(Source);
  if (SourceFile.empty()) return false;
  Json.TryGetBoolField("SRGB", SRGB);
  return true;
}
