#pragma once

#include "engine/framework/Module.h"

class IKelvoRenderRunner;

// The primary game module "KELVO". The modules above the hub hand it their
// services when they start, so the hub depends on none of them.
class FKelvoModule : public FDefaultGameModuleImpl {
 public:
  void StartupModule() override;

  // The loaded module; null before it is loaded.
  static FKelvoModule* Get();

  // The render module's runner while that module runs; null otherwise.
  const IKelvoRenderRunner* GetRenderRunner() const { return RenderRunner; }
  void SetRenderRunner(const IKelvoRenderRunner* InRenderRunner) { RenderRunner = InRenderRunner; }

 private:
  const IKelvoRenderRunner* RenderRunner = nullptr;
};

KELVO_DECLARE_MODULE(FKelvoModule)
