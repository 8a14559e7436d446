/*
 * Keeps, for one material slot, the parameter values a colourway changes apart from the library
 * material's own values, and builds the instance that shows both. GetMaterial makes that instance
 * once and fills the default maps on the way; the reads look at the overrides first and then at
 * those defaults. A setter or reset changes the override map first, then the instance, then
 * announces and may have the subject write the colourways. Load and Save move only the id and the
 * overrides, using the subject's image cache to turn texture paths into textures and back.
 */
#include "model/colorways/SectionMaterial.h"

#include <algorithm>

#include "engine/core/Paths.h"
#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "model/KelvoProceduralMeshComponent.h"
#include "model/SubjectActor.h"
#include "model/importer/Importer.h"
#include "model/colorways/Colorway.h"
#include "model/colorways/ColorwayFile.h"
#include "model/colorways/MaterialParameters.h"
#include "model/colorways/MeshMaterialList.h"
#include "session/materials/KelvoMaterialLookup.h"
#include "session/Serializer.h"

KELVO_IMPLEMENT_CLASS(USectionMaterial, "SectionMaterial", "/Script/KELVO")

namespace {

// An entry in Overrides wins even when its value is null or zero, because Find tells a stored
// value from a missing one. With override 0 and default 0.5 the result is 0 and bIsSet is true;
// without the override it is 0.5 and false.
template <class V>
V ReadParameter(const TMap<FName, V>& Overrides, const TMap<FName, V>& Defaults, const FName& Name, V Fallback,
                bool& bIsSet) {
  if (const V* Value = Overrides.Find(Name)) {
    bIsSet = true;
    return *Value;
  }
  bIsSet = false;
  if (const V* Value = Defaults.Find(Name)) return *Value;
  return Fallback;
}

}  // namespace

void USectionMaterial::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("GetColorway", &USectionMaterial::GetColorway);
  Class.AddMemberFunction("GetMaterialList", &USectionMaterial::GetMaterialList);
  Class.AddMemberFunction("GetMaterial", &USectionMaterial::GetMaterial);
  Class.AddMemberFunction("GetScalar", &USectionMaterial::GetScalar);
  Class.AddMemberFunction("GetVector", &USectionMaterial::GetVector);
  Class.AddMemberFunction("GetTexture", &USectionMaterial::GetTexture);
  Class.AddMemberFunction("GetTextureFileName", &USectionMaterial::GetTextureFileName);
  Class.AddMemberFunction("GetScalarNames", &USectionMaterial::GetScalarNames);
  Class.AddMemberFunction("GetVectorNames", &USectionMaterial::GetVectorNames);
  Class.AddMemberFunction("GetTextureNames", &USectionMaterial::GetTextureNames);
  Class.AddMemberFunction("IsParameterResettable", &USectionMaterial::IsParameterResettable);
  Class.AddMemberFunction("SetScalar", &USectionMaterial::SetScalar);
  Class.AddMemberFunction("SetVector", &USectionMaterial::SetVector);
  Class.AddMemberFunction("SetTexture", &USectionMaterial::SetTexture);
  Class.AddMemberFunction("SetMaterialID", &USectionMaterial::SetMaterialID);
  Class.AddMemberFunction("ResetScalar", &USectionMaterial::ResetScalar);
  Class.AddMemberFunction("ResetVector", &USectionMaterial::ResetVector);
  Class.AddMemberFunction("ResetTexture", &USectionMaterial::ResetTexture);
  Class.AddMemberFunction("ResetParameter", &USectionMaterial::ResetParameter);
}

// These walk the chain of outers on each call and keep nothing, so callers must cope with null for
// a section created outside such a chain.
UColorway* USectionMaterial::GetColorway() const { return GetTypedOuter<UColorway>(); }
UMeshMaterialList* USectionMaterial::GetMaterialList() const { return GetTypedOuter<UMeshMaterialList>(); }
ASubjectActor* USectionMaterial::GetSubject() const { return GetTypedOuter<ASubjectActor>(); }

// ---- the instance

UMaterialInstanceDynamic* USectionMaterial::GetMaterial() {
  // The default maps are filled only on the path that creates the instance. A failed lookup caches
  // nothing, so the next call tries again.
  if (Material) return Material;
  IKelvoMaterialLookup* Materials = FindMaterialLookup(this);
  UMaterialInterface* Library = Materials ? Materials->GetMaterial(MaterialID) : nullptr;
  if (!Library) return nullptr;
  Material = UMaterialInstanceDynamic::Create(Library, this);
  if (!Material) return nullptr;

  // Defaults are read from the library material, not from the new instance, so they stay free of
  // the overrides applied just below. A later reset depends on that.
  for (const FName& Name : kelvo::colorways::GetScalarParameterNames(Library)) {
    float Value = 0.0f;
    if (!Library->GetScalarParameterValue(Name, Value)) Value = 0.0f;
    DefaultScalars.Add(Name, Value);
  }
  for (const auto& [Name, Value] : OverriddenScalars) Material->SetScalarParameterValue(Name, Value);

  for (const FName& Name : kelvo::colorways::GetVectorParameterNames(Library)) {
    // A listed vector that gives no value defaults to opaque black, while GetVector answers
    // (0,0,0,0) for a name found in neither map.
    FLinearColor Value(0, 0, 0, 1);
    if (!Library->GetVectorParameterValue(Name, Value)) Value = FLinearColor(0, 0, 0, 1);
    DefaultVectors.Add(Name, Value);
  }
  for (const auto& [Name, Value] : OverriddenVectors) Material->SetVectorParameterValue(Name, Value);

  for (const FName& Name : kelvo::colorways::GetTextureParameterNames(Library)) {
    UTexture* Value = nullptr;
    if (!Library->GetTextureParameterValue(Name, Value)) continue;
    // Parameters without a 2D texture as default get no entry, so GetTextureNames does not list
    // them.
    if (auto* Texture2D = Cast<UTexture2D>(Value)) DefaultTextures.Add(Name, Texture2D);
  }
  for (const auto& [Name, Value] : OverriddenTextures)
    if (Value) Material->SetTextureParameterValue(Name, Value);
  return Material;
}

// ---- reads

float USectionMaterial::GetScalar(const FName& Name, bool& bIsSet) const {
  // Being const, this does not create the instance: before the first GetMaterial the defaults are
  // empty and a name without an override reads as 0.
  return ReadParameter(OverriddenScalars, DefaultScalars, Name, 0.0f, bIsSet);
}

FLinearColor USectionMaterial::GetVector(const FName& Name, bool& bIsSet) const {
  return ReadParameter(OverriddenVectors, DefaultVectors, Name, FLinearColor(0, 0, 0, 0), bIsSet);
}

UTexture2D* USectionMaterial::GetTexture(const FName& Name, bool& bIsSet) const {
  // The type is spelled out because nullptr would otherwise clash with the pointer type deduced
  // from the maps.
  return ReadParameter<UTexture2D*>(OverriddenTextures, DefaultTextures, Name, nullptr, bIsSet);
}

// Searches the image cache backwards, from texture to key, in linear time. bIsSet is true only
// when a key is found and the texture is an override; an overridden texture outside the cache
// gives an empty name and false.
FString USectionMaterial::GetTextureFileName(const FName& Name, bool& bIsSet) const {
  const ASubjectActor* Subject = GetSubject();
  bool bOverridden = false;
  const UTexture2D* Texture = GetTexture(Name, bOverridden);
  if (Subject && Texture)
    for (const auto& [Key, Cached] : Subject->ImagePathToTextureMap)
      if (Cached == Texture) {
        bIsSet = bOverridden;
        return Key;
      }
  bIsSet = false;
  return {};
}

// The names come from the default maps, so an override for a name the library material lacks is
// kept and stored but not listed here.
std::vector<FName> USectionMaterial::GetScalarNames() const { return DefaultScalars.GetKeys(); }
std::vector<FName> USectionMaterial::GetVectorNames() const { return DefaultVectors.GetKeys(); }
std::vector<FName> USectionMaterial::GetTextureNames() const { return DefaultTextures.GetKeys(); }

bool USectionMaterial::IsParameterResettable(const FName& Name) const {
  return OverriddenScalars.Contains(Name) || OverriddenVectors.Contains(Name) || OverriddenTextures.Contains(Name);
}

// ---- changes

void USectionMaterial::SetScalar(const FName& Name, const float Scalar, bool bSave) {
  // The override is recorded before GetMaterial so that an instance made by this very call already
  // includes it. It also stays recorded when there is no library material, ready for a later one.
  OverriddenScalars.Add(Name, Scalar);
  if (UMaterialInstanceDynamic* Instance = GetMaterial()) Instance->SetScalarParameterValue(Name, Scalar);
  Announce();
  if (bSave) SaveColorways();
}

void USectionMaterial::SetVector(const FName& Name, const FLinearColor& Vector, bool bSave) {
  OverriddenVectors.Add(Name, Vector);
  if (UMaterialInstanceDynamic* Instance = GetMaterial()) Instance->SetVectorParameterValue(Name, Vector);
  Announce();
  if (bSave) SaveColorways();
}

void USectionMaterial::SetTexture(const FName& Name, UTexture2D* Texture, bool bSave) {
  // A null texture is an entry of its own: GetTexture then returns null with bIsSet true instead
  // of falling back to the default.
  OverriddenTextures.Add(Name, Texture);
  if (UMaterialInstanceDynamic* Instance = GetMaterial()) Instance->SetTextureParameterValue(Name, Texture);
  Announce();
  if (bSave) SaveColorways();
}

void USectionMaterial::ResetScalar(const FName& Name) {
  // The override has to go first, or GetScalar below would return it again. GetMaterial must also
  // run before GetScalar, since it may be what fills the defaults.
  if (!OverriddenScalars.Remove(Name)) return;
  if (UMaterialInstanceDynamic* Instance = GetMaterial()) {
    bool bIsSet = false;
    Instance->SetScalarParameterValue(Name, GetScalar(Name, bIsSet));
  }
  Announce();
  SaveColorways();
}

void USectionMaterial::ResetVector(const FName& Name) {
  if (!OverriddenVectors.Remove(Name)) return;
  if (UMaterialInstanceDynamic* Instance = GetMaterial()) {
    bool bIsSet = false;
    Instance->SetVectorParameterValue(Name, GetVector(Name, bIsSet));
  }
  Announce();
  SaveColorways();
}

void USectionMaterial::ResetTexture(const FName& Name) {
  if (!OverriddenTextures.Remove(Name)) return;
  if (UMaterialInstanceDynamic* Instance = GetMaterial()) {
    bool bIsSet = false;
    // A name without a default puts null on the instance.
    Instance->SetTextureParameterValue(Name, GetTexture(Name, bIsSet));
  }
  Announce();
  SaveColorways();
}

// One name may be overridden in several maps. Each reset that finds it announces and saves by
// itself, so a name held as both scalar and texture causes two announcements and two saves.
void USectionMaterial::ResetParameter(const FName& Name) {
  ResetScalar(Name);
  ResetVector(Name);
  ResetTexture(Name);
}

void USectionMaterial::SetMaterialID(const FName& FullMaterialID) {
  // Ids compare ignoring case, as the material rows key them.
  if (FullMaterialID == MaterialID) return;
  MaterialID = FullMaterialID;
  // The old instance and defaults must be dropped before GetMaterial, which would otherwise return
  // the cached instance; leftover defaults would also keep listing the previous material's
  // parameters. The overrides are untouched and are applied to the new instance.
  Material = nullptr;
  DefaultScalars.Empty();
  DefaultVectors.Empty();
  DefaultTextures.Empty();

  UMaterialInstanceDynamic* Instance = GetMaterial();
  ASubjectActor* Subject = GetSubject();
  // Without an instance the mesh and the file are left alone, but the new id stays and listeners
  // are still told.
  if (Instance && Subject) {
    const UMeshMaterialList* List = GetMaterialList();
    // Only the current colourway is on show, so a section of another one leaves the mesh as it is
    // and just saves.
    if (List && GetColorway() == Subject->CurrentColorway) {
      const auto& Sections = List->SectionMaterials;
      const auto Found = std::find(Sections.begin(), Sections.end(), this);
      UKelvoProceduralMeshComponent* Mesh = nullptr;
      for (UKelvoProceduralMeshComponent* Candidate : Subject->GetComponents<UKelvoProceduralMeshComponent>())
        if (kelvo::str::EqualsIgnoreCase(Candidate->GetName(), List->MeshName)) {
          Mesh = Candidate;
          break;
        }
      // The position in the list is the slot number: the third section dresses slot 2.
      if (Found != Sections.end() && Mesh) Mesh->SetMaterial(static_cast<int32>(Found - Sections.begin()), Instance);
    }
    SaveColorways();
  }
  Announce();
}

void USectionMaterial::Announce() { SectionMaterialChanged.Broadcast(this); }

void USectionMaterial::SaveColorways() const {
  if (ASubjectActor* Subject = GetSubject()) Subject->SaveColorways();
}

// ---- the colourway file

void USectionMaterial::Load(USerializer* Serializer) {
  // Load replaces the override maps without announcing or saving, and does not touch an existing
  // instance; the values reach one that GetMaterial creates afterwards. A missing group leaves its
  // map empty.
  ASubjectActor* Subject = GetSubject();
  if (!Serializer || !Subject) return;
  Serializer->ReadName("MaterialID", MaterialID);

  OverriddenScalars.Empty();
  if (const TSharedPtr<FJsonObject> Scalars = Serializer->ReadObject("Scalars"))
    for (const auto& [Key, Value] : Scalars->Values)
      if (Value && Value->Type == EJson::Number)
        OverriddenScalars.Add(FName(Key), static_cast<float>(Value->AsNumber()));

  OverriddenVectors.Empty();
  if (const TSharedPtr<FJsonObject> Vectors = Serializer->ReadObject("Vectors"))
    for (const auto& [Key, Value] : Vectors->Values) {
      const std::vector<TSharedPtr<FJsonValue>>* Items = nullptr;
      // Exactly four elements are needed: an array of three or five is skipped whole, while a null
      // element among four leaves its channel at 0.
      if (!Value || !Value->TryGetArray(Items) || Items->size() != 4) continue;
      float Channels[4] = {0, 0, 0, 0};
      for (std::size_t i = 0; i < 4; ++i)
        if ((*Items)[i]) (*Items)[i]->TryGetNumber(Channels[i]);
      OverriddenVectors.Add(FName(Key), FLinearColor(Channels[0], Channels[1], Channels[2], Channels[3]));
    }

  OverriddenTextures.Empty();
  const TSharedPtr<FJsonObject> Textures = Serializer->ReadObject("Textures");
  if (!Textures) return;
  const FString ModelFolder = FPaths::GetPath(Subject->ModelFileName);
  // The strong pointer keeps this temporary importer from being garbage collected while it loads
  // images.
  TStrongObjectPtr<UImporter> Importer(NewObject<UImporter>(GetTransientPackage()));
  Importer->FileName = Subject->ModelFileName;
  Importer->Subject = Subject;
  for (const auto& [Key, Value] : Textures->Values) {
    if (!Value || Value->Type != EJson::String) continue;
    const FString Stored = Value->AsString();
    // A texture the image cache already holds is used wherever it lies; a
    // relative path is read only from inside the model's folder tree, an
    // absolute one only as a plain image file.
    const FString Resolved =
        FPaths::IsRelative(Stored) ? FPaths::ConvertRelativePathToFull(ModelFolder, Stored) : Stored;
    // The cache is tried by full path, then by the text as stored, which finds keys that are not
    // file paths, such as those of embedded images. For a model in /m, "tex/red.png" is looked up
    // as "/m/tex/red.png" and then as "tex/red.png".
    UTexture2D* Texture = Subject->ImagePathToTextureMap.FindRef(Resolved);
    if (!Texture) Texture = Subject->ImagePathToTextureMap.FindRef(Stored);
    if (!Texture) {
      // An empty result means the path was refused; no override is added then, and the parameter
      // keeps its default.
      const FString File = kelvo::colorways::ResolveStoredTexturePath(Stored, ModelFolder);
      if (!File.empty()) Texture = Importer->LoadImage(File, false);
    }
    if (Texture) OverriddenTextures.Add(FName(Key), Texture);
  }
  // Waits while Importer is still held, as the strong pointer lets go of it when the function
  // returns.
  Importer->WaitForTextureLoadingTasks();
}

void USectionMaterial::Save(USerializer* Serializer) const {
  const ASubjectActor* Subject = GetSubject();
  if (!Serializer || !Subject) return;
  Serializer->WriteName("MaterialID", MaterialID);
  // Empty groups are left out, which Load reads back as no overrides. Each scope ends with its
  // block, so the groups lie side by side in the section's object.
  if (!OverriddenScalars.IsEmpty()) {
    FSerializerScope Scope(*Serializer, FString("Scalars"));
    for (const auto& [Name, Value] : OverriddenScalars) Serializer->WriteFloat(Name.ToString(), Value);
  }
  if (!OverriddenVectors.IsEmpty()) {
    FSerializerScope Scope(*Serializer, FString("Vectors"));
    for (const auto& [Name, Value] : OverriddenVectors) Serializer->WriteColor(Name.ToString(), Value);
  }
  if (!OverriddenTextures.IsEmpty()) {
    const FString ModelFolder = FPaths::GetPath(Subject->ModelFileName);
    FSerializerScope Scope(*Serializer, FString("Textures"));
    for (const auto& [Name, Texture] : OverriddenTextures) {
      // Points at the key inside the cache map, which stays valid because nothing here changes
      // that map.
      const FString* CacheKey = nullptr;
      if (Texture)
        for (const auto& [Key, Cached] : Subject->ImagePathToTextureMap)
          if (Cached == Texture) {
            CacheKey = &Key;
            break;
          }
      // A null texture, or one the cache does not hold, has no path to store and is written as
      // null; Load passes over entries that are not strings.
      if (CacheKey)
        Serializer->WriteString(Name.ToString(), kelvo::colorways::MakeStoredTexturePath(*CacheKey, ModelFolder));
      else
        Serializer->WriteNull(Name.ToString());
    }
  }
}
