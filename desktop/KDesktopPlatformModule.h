#pragma once
// The KDesktopPlatform module: owns the one DesktopServices object while it is
// loaded. Callers reach it by the module name "KDesktopPlatform".

#include <memory>

#include "desktop/DesktopServices.h"
#include "engine/framework/Module.h"

class KDesktopPlatformModule final : public IModuleInterface {
 public:
  void StartupModule() override;
  void ShutdownModule() override;

  // The services, or null before start-up and after shut-down.
  DesktopServices* GetServices() const { return Services.get(); }

  // The services of the module, loading it on first use (it registers itself
  // when needed); null when there are none. Callers treat null as "nothing chosen".
  static DesktopServices* GetDesktopServices();

 private:
  std::unique_ptr<DesktopServices> Services;
};

KELVO_DECLARE_MODULE(KDesktopPlatformModule)
