#pragma once
// Makes textures of image files: the hub's OpenTexture goes through it.

#include "engine/core/String.h"

class UTexture2D;

class ITextureOpener {
 public:
  virtual ~ITextureOpener() = default;
  // With an empty name the user chooses a file; null when none was chosen or it did not load.
  virtual UTexture2D* OpenTexture(const FString& FileName) = 0;
};
