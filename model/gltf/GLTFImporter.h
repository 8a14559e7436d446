#pragma once
// UGLTFImporter: reads a .gltf or .glb file into the subject actor. One
// component per node of the default scene, one mesh section per triangle
// primitive, one dynamic material instance per glTF material and one texture
// per glTF image, each made once and shared by everything that names it.

#include <vector>

#include "engine/core/Name.h"
#include "engine/gltf/Document.h"
#include "model/importer/Importer.h"

class UKelvoProceduralMeshComponent;
class UMaterialInstanceDynamic;
class USceneComponent;
class UTexture2D;

class UGLTFImporter : public UImporter {
  KELVO_CLASS(UGLTFImporter, UImporter)

 public:
  TSet<FString> GetSupportedExtensions() const override;
  bool Import() override;
  // Leaves both lists as they were when the model cannot be read; DidGatherFail
  // and GetGatherError tell why.
  void GatherModelFiles(std::vector<FString>& ModelFiles, std::vector<FString>& TextureFiles) override;
  // The same, with the outcome: false (lists untouched) when the model cannot be read.
  bool TryGatherModelFiles(std::vector<FString>& ModelFiles, std::vector<FString>& TextureFiles, FString& OutError);
  bool DidGatherFail() const noexcept { return bGatherFailed; }
  const FString& GetGatherError() const noexcept { return GatherError; }

  void ImportNodes(USceneComponent* Parent, const std::vector<int32>& NodeIndices);
  void ImportMesh(UKelvoProceduralMeshComponent* Component, int32 MeshIndex);
  UMaterialInstanceDynamic* ImportMaterial(int32 MaterialIndex);
  void SetTextureParameter(UMaterialInstanceDynamic* Material, const FName& Parameter,
                           const kelvo::gltf::FTextureInfo& Reference, bool bSRGB);
  UTexture2D* ImportImage(int32 ImageIndex, bool bSRGB);

  // Set during Import and GatherModelFiles only.
  const kelvo::gltf::FDocument* Document = nullptr;
  // Indexed by glTF index; a null entry that is marked done was tried and gave nothing.
  std::vector<UMaterialInstanceDynamic*> ImportedMaterials;
  std::vector<UTexture2D*> ImportedTextures;
  std::vector<UTexture2D*> ImportedImages;

 private:
  USceneComponent* ImportNode(USceneComponent* Parent, int32 NodeIndex);
  void RecordModelBuffers();

  std::vector<bool> ImportedTexturesDone;
  std::vector<bool> ImportedImagesDone;
  bool bGatherFailed = false;
  FString GatherError;
};
