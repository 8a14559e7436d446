#include "session/KelvoSubsystem.h"
#include "session/services/TextureOpener.h"

UTexture2D* UKelvoSubsystem::OpenTexture(FString FileName) {
  // Nobody is there to answer a dialog on a cloud machine or render node.
  if (FileName.empty() && !RunMode.HasLocalUser()) return nullptr;
  return TextureOpener ? TextureOpener->OpenTexture(FileName) : nullptr;
}
