#pragma once
// USectionMaterial: what one material slot shows in one colourway: a library
// material (by material-row id) and the parameter values the colourway
// changes. Defaults are read from the library material when the section's
// instance is made; only the overrides are stored and copied. Its outer is a
// mesh material list, whose outer is a colourway, whose outer is the subject.

#include <vector>

#include "engine/core/Map.h"
#include "engine/core/Math.h"
#include "engine/core/Name.h"
#include "engine/delegates/Delegates.h"
#include "engine/object/Object.h"

class ASubjectActor;
class UColorway;
class UMaterialInstanceDynamic;
class UMeshMaterialList;
class USerializer;
class UTexture2D;

class USectionMaterial;
using FOnSectionMaterialChanged = TDynamicMulticastDelegate<USectionMaterial*>;

class USectionMaterial : public UObject {
  KELVO_CLASS(USectionMaterial, UObject)

 public:
  static void RegisterFunctions(UClass& Class);

  UColorway* GetColorway() const;
  UMeshMaterialList* GetMaterialList() const;
  // The subject actor at the end of the chain of outers, or null.
  ASubjectActor* GetSubject() const;

  // The section's instance of its library material with the overrides set,
  // made on first use (which also fills the default maps); null when the hub
  // has no material under MaterialID.
  UMaterialInstanceDynamic* GetMaterial();

  // The override, else the default (bIsSet false), else 0 / (0,0,0,0) / null.
  float GetScalar(const FName& Name, bool& bIsSet) const;
  FLinearColor GetVector(const FName& Name, bool& bIsSet) const;
  UTexture2D* GetTexture(const FName& Name, bool& bIsSet) const;
  // The image-cache key of the texture GetTexture gives; empty without one.
  FString GetTextureFileName(const FName& Name, bool& bIsSet) const;

  // The library material's parameters, in its order (empty until GetMaterial).
  std::vector<FName> GetScalarNames() const;
  std::vector<FName> GetVectorNames() const;
  std::vector<FName> GetTextureNames() const;
  // Whether any override map holds the name.
  bool IsParameterResettable(const FName& Name) const;

  // Record the override (any name, a null texture too), set it on the
  // instance, announce, and with bSave write the colourway file.
  void SetScalar(const FName& Name, const float Scalar, bool bSave);
  void SetVector(const FName& Name, const FLinearColor& Vector, bool bSave);
  void SetTexture(const FName& Name, UTexture2D* Texture, bool bSave);
  // Swaps the library material, keeping the overrides; the mesh slot follows
  // when the section's colourway is current.
  void SetMaterialID(const FName& FullMaterialID);

  // Drop the override, put the default back on the instance, announce and
  // save; nothing at all when the name is not overridden.
  void ResetScalar(const FName& Name);
  void ResetVector(const FName& Name);
  void ResetTexture(const FName& Name);
  // All three resets in turn.
  void ResetParameter(const FName& Name);

  // The section's object of the colourway file; both do nothing for a section
  // that is not inside a subject actor.
  void Load(USerializer* Serializer);
  void Save(USerializer* Serializer) const;

  FName MaterialID;
  TMap<FName, float> DefaultScalars;
  TMap<FName, float> OverriddenScalars;
  TMap<FName, FLinearColor> DefaultVectors;
  TMap<FName, FLinearColor> OverriddenVectors;
  TMap<FName, UTexture2D*> DefaultTextures;
  TMap<FName, UTexture2D*> OverriddenTextures;
  FOnSectionMaterialChanged SectionMaterialChanged;

 private:
  void Announce();
  void SaveColorways() const;

  UMaterialInstanceDynamic* Material = nullptr;
};
