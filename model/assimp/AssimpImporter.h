#pragma once
// UAssimpImporter: the importer for every model format but glTF and GLB. The
// Open Asset Import Library reads the file; its materials become dynamic
// instances of the configured parent materials and its node tree becomes
// scene and procedural mesh components below the subject's orientation.

#include <vector>

#include "engine/core/Map.h"
#include "engine/core/Name.h"
#include "engine/core/String.h"
#include "engine/framework/SoftObjectPath.h"
#include "model/importer/Importer.h"

struct aiMaterial;
struct aiNode;
struct aiScene;
class UMaterialInstanceDynamic;
class USceneComponent;

class UAssimpImporter : public UImporter {
  KELVO_CLASS(UAssimpImporter, UImporter)

 public:
  UAssimpImporter();

  TSet<FString> GetSupportedExtensions() const override;
  bool Import() override;
  // ModelFiles gets the companions the read opened (replacing what it held),
  // TextureFiles every texture path as the model writes it.
  void GatherModelFiles(std::vector<FString>& ModelFiles, std::vector<FString>& TextureFiles) override;

  // Factor applied to every vertex position.
  float Scale = 1.0f;
  // Parent of materials without an opacity texture.
  FSoftObjectPath OpaqueMaterial;
  // Parent of materials with at least one opacity texture.
  FSoftObjectPath BlendMaterial;

  // Companions opened by the current read, each "/" and its path below the model's folder.
  std::vector<FString> OpenedFiles;
  // The scene of the current read; valid only during Import or GatherModelFiles.
  const aiScene* Scene = nullptr;
  // One per assimp material in scene order; null where no parent material loads.
  std::vector<UMaterialInstanceDynamic*> Materials;
  TSet<FString> UsedNodeNames;

 private:
  void ImportMaterials();
  void ImportSceneNodes(const aiNode* Root, USceneComponent* Parent);
  USceneComponent* ImportSceneNode(const aiNode& Node, USceneComponent* Parent);
  FString NextNodeName(const FString& Name);

  void SetColorParameter(const aiMaterial& Material, UMaterialInstanceDynamic& Instance, const char* Key, unsigned Type,
                         unsigned Index, const char* Parameter);
  void SetTextureParameter(const aiMaterial& Material, UMaterialInstanceDynamic& Instance, int TextureType,
                           const char* Parameter);
  void SetTextureParameterFromPath(UMaterialInstanceDynamic& Instance, const char* Parameter, const FString& Path,
                                   bool bSRGB);
  static FName MakeParameterName(const char* Parameter) { return FName(Parameter); }
};
