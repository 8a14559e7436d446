#pragma once
// How a glTF material becomes a dynamic instance of one of the twelve glTF
// parent materials: the parent's row id and the instance's parameter values.

#include <functional>

#include "engine/core/Name.h"
#include "engine/gltf/Document.h"

class UMaterialInstanceDynamic;

namespace kelvo::gltfimport {

// Its "extensions" name KHR_materials_pbrSpecularGlossiness (any case).
bool UsesSpecularGlossiness(const gltf::FMaterial& Material);

// "glTF:<Opaque|Mask|Blend>[_TwoSided][_SpecGloss]".
FString MaterialRowId(const gltf::FMaterial& Material);

using FSetTextureParameter =
    std::function<void(const FName& Parameter, const gltf::FTextureInfo& Reference, bool bSRGB)>;

// Sets the scalar and vector values on the instance; texture references go to
// SetTexture in the same order.
void ApplyMaterialParameters(UMaterialInstanceDynamic& Instance, const gltf::FMaterial& Material,
                             const FSetTextureParameter& SetTexture);

}  // namespace kelvo::gltfimport
