#pragma once
// The VideoRecorder module. FFmpeg is linked normally (Debian's shared
// libraries), so start-up only checks what the recorder will need and logs
// what is missing; it never stops an unattended run with a dialog.

#include "engine/framework/Module.h"

class FVideoRecorderModule final : public IModuleInterface {
 public:
  void StartupModule() override;
};

KELVO_DECLARE_MODULE(FVideoRecorderModule)
