#pragma once
// The ZipIt module: no start-up or shut-down work; its classes register in
// "/Script/ZipIt".

#include "engine/framework/Module.h"

class FZipItModule final : public FDefaultModuleImpl {};

KELVO_DECLARE_MODULE(FZipItModule)
