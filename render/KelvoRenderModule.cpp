#include "render/KelvoRenderModule.h"

#include "session/KelvoModule.h"

KELVO_IMPLEMENT_MODULE(FKelvoRenderModule, "KelvoRender")

void FKelvoRenderModule::StartupModule() {
  // The hub's module starts first; the render module hands it the runner.
  KelvoRegisterModule_FKelvoModule();
  if (auto* Kelvo = FModuleManager::Get().LoadModule(FName("KELVO")) ? FKelvoModule::Get() : nullptr)
    Kelvo->SetRenderRunner(&Runner);
}

void FKelvoRenderModule::ShutdownModule() {
  if (FKelvoModule* Kelvo = FKelvoModule::Get(); Kelvo && Kelvo->GetRenderRunner() == &Runner)
    Kelvo->SetRenderRunner(nullptr);
}
