#pragma once
// The cloud machine's render folders and their upload, as the hub and the
// render executor use them. The cloud module's game-instance subsystem
// implements it; both find it among the game instance's subsystems.

#include <functional>

#include "engine/core/String.h"
#include "engine/core/Types.h"

class IKelvoCloudFolders {
 public:
  virtual ~IKelvoCloudFolders() = default;

  // A fresh folder for the renders of a cloud machine; empty when there is none.
  virtual FString MakeRenderDirectory() = 0;
  // Uploads the last render folder to the user's cloud storage.
  virtual void UploadRenders(const FString& UserId) = 0;
  // Calls Done once no render upload runs (at once when none does), with the
  // number of render files that could not be uploaded so far: an unattended
  // run ends only after its renders are up.
  virtual void CallWhenRenderUploadsEnd(std::function<void(int32 NotUploaded)> Done) = 0;
};
