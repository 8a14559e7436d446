#pragma once
// The render module "KelvoRender": while it runs, the hub starts render jobs
// through its FKelvoRenderJobRunner.

#include "engine/framework/Module.h"
#include "render/pipeline/KelvoRenderJobRunner.h"

class FKelvoRenderModule : public FDefaultModuleImpl {
 public:
  void StartupModule() override;
  void ShutdownModule() override;

 private:
  FKelvoRenderJobRunner Runner;
};

KELVO_DECLARE_MODULE(FKelvoRenderModule)
