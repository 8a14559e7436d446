#pragma once
// The PakLoader module: no start-up or shut-down work; its classes register
// in "/Script/PakLoader".

#include "engine/framework/Module.h"

class FPakLoaderModule final : public FDefaultModuleImpl {};

KELVO_DECLARE_MODULE(FPakLoaderModule)
