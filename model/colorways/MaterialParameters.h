#pragma once
// Parameter listings of a material: the names a material (with its parents)
// has values for, parents' names first, each once.

#include <vector>

#include "engine/core/Name.h"

class UMaterialInterface;

namespace kelvo::colorways {

std::vector<FName> GetScalarParameterNames(const UMaterialInterface* Material);
std::vector<FName> GetVectorParameterNames(const UMaterialInterface* Material);
std::vector<FName> GetTextureParameterNames(const UMaterialInterface* Material);

}  // namespace kelvo::colorways
