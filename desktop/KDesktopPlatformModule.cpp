/*
 * Creates the Linux desktop services at module start-up and frees them at shut-down; a failed
 * allocation leaves the pointer null instead of throwing.
 */
#include "desktop/KDesktopPlatformModule.h"

#include <new>

#include "desktop/LinuxDesktopServices.h"

KELVO_IMPLEMENT_MODULE(KDesktopPlatformModule, "KDesktopPlatform")

void KDesktopPlatformModule::StartupModule() { Services.reset(new (std::nothrow) LinuxDesktopServices()); }

void KDesktopPlatformModule::ShutdownModule() { Services.reset(); }

DesktopServices* KDesktopPlatformModule::GetDesktopServices() {
  // Registration comes first so that the load by name can find the module.
  KelvoRegisterModule_KDesktopPlatformModule();
  return FModuleManager::Get().LoadModuleChecked<KDesktopPlatformModule>(FName("KDesktopPlatform")).GetServices();
}
