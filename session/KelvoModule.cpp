#include "session/KelvoModule.h"

#include <cstdlib>
#include <random>

#include "engine/core/App.h"
#include "engine/core/ConsoleManager.h"
#include "engine/core/String.h"

KELVO_IMPLEMENT_MODULE(FKelvoModule, "KELVO")

// The engine knows the project by the module's name from static initialisation on.
[[maybe_unused]] static const bool bProjectNameSet = (FApp::SetProjectName("KELVO"), true);

FKelvoModule* FKelvoModule::Get() { return FModuleManager::Get().GetModulePtr<FKelvoModule>(FName("KELVO")); }

void FKelvoModule::StartupModule() {
  // Error ids come from the standard generator; a fresh seed per run keeps
  // them from repeating across runs.
  std::srand(std::random_device{}());
  if (IConsoleVariable* Idle = IConsoleManager::Get().FindConsoleVariable("t.IdleWhenNotForeground"))
    Idle->Set("1", ECVF_SetByCode);
  if (IConsoleVariable* PathTracing = IConsoleManager::Get().FindConsoleVariable("ShowFlag.PathTracing"))
    PathTracing->Set(kelvo::str::Printf("%g", 0.0).c_str(), ECVF_SetByCode);
}
