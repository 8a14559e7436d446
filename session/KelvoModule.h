#pragma once

#include "engine/framework/Module.h"

// The primary game module "KELVO".
class FKelvoModule : public FDefaultGameModuleImpl {
 public:
  void StartupModule() override;
};

KELVO_DECLARE_MODULE(FKelvoModule)
