#pragma once
// The cloud machine's render folders and their upload, as the hub and the
// render executor use them. The cloud module's game-instance subsystem
// implements it; both find it among the game instance's subsystems.

#include "engine/core/String.h"

class IKelvoCloudFolders {
 public:
  virtual ~IKelvoCloudFolders() = default;

  // A fresh folder for the renders of a cloud machine; empty when there is none.
  virtual FString MakeRenderDirectory() = 0;
  // Uploads the last render folder to the user's cloud storage.
  virtual void UploadRenders(const FString& UserId) = 0;
};
