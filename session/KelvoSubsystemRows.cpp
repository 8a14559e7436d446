// The hub's content packs, their scene, HDR and material rows, the current
// HDR row, and the user's custom materials.

#include "engine/core/Guid.h"
#include "engine/framework/AssetLoading.h"
#include "engine/framework/AssetRegistry.h"
#include "engine/framework/PackageName.h"
#include "engine/image/Material.h"
#include "session/InstallationSettings.h"
#include "session/KelvoSubsystem.h"
#include "session/materials/MaterialData.h"
#include "session/materials/PackRows.h"
#include "session/materials/PluginInfo.h"
#include "session/scenes/HdrOverrides.h"

void UKelvoSubsystem::RegisterRowFunctions(UClass& Class) {
  Class.AddMemberFunction("GetSceneRows", &UKelvoSubsystem::GetSceneRows);
  Class.AddMemberFunction("GetHDRIRows", &UKelvoSubsystem::GetHDRIRows);
  Class.AddMemberFunction("GetHdrRow", &UKelvoSubsystem::GetHdrRow);
  Class.AddMemberFunction("GetCurrentHdrRow", &UKelvoSubsystem::GetCurrentHdrRow);
  Class.AddMemberFunction("GetCurrentHdrRowID", &UKelvoSubsystem::GetCurrentHdrRowID);
  Class.AddMemberFunction("SetCurrentHdrRow", &UKelvoSubsystem::SetCurrentHdrRow);
  Class.AddMemberFunction("GetPluginInfos", &UKelvoSubsystem::GetPluginInfos);
  Class.AddMemberFunction("PluginIsActive", &UKelvoSubsystem::PluginIsActive);
  Class.AddMemberFunction("GetMaterialRows", &UKelvoSubsystem::GetMaterialRows);
  Class.AddMemberFunction("GetMaterialPluginIDs", &UKelvoSubsystem::GetMaterialPluginIDs);
  Class.AddMemberFunction("GetMaterial", &UKelvoSubsystem::GetMaterial);
  Class.AddMemberFunction("CreateCustomMaterial", &UKelvoSubsystem::CreateCustomMaterial);
  Class.AddMemberFunction("DeleteCustomMaterial", &UKelvoSubsystem::DeleteCustomMaterial);
  Class.AddMemberFunction("GetCustomMaterial", &UKelvoSubsystem::GetCustomMaterial);
  Class.AddMemberFunction("GetCustomMaterials", &UKelvoSubsystem::GetCustomMaterials);
}

// ---------------------------------------------------------------- content packs

void UKelvoSubsystem::NoticeMountedContent() {
  const unsigned Generation = FPackageName::Generation();
  if (Generation == PackMountGeneration) return;
  PackMountGeneration = Generation;
  bSceneRowsDirty = bMaterialRowsDirty = bHdrRowsDirty = bPluginInfosDirty = true;
}

TMap<FName, UPluginInfo*> UKelvoSubsystem::GetPluginInfos() {
  // Which packs a user sees depends on the user: nobody signed in sees none,
  // and the list is built once the user is known.
  if (SignInState.GetUserUID().empty()) return {};
  NoticeMountedContent();
  if (!bPluginInfosDirty) return PluginInfos;
  PluginInfos.Empty();
  const FString AllPacksCompany = FInstallationSettings::Load().AllPacksCompany;
  const bool bSeesAll = !AllPacksCompany.empty() && SignInState.GetUserCompany() == AllPacksCompany;
  for (const FAssetData& Asset : IAssetRegistry::Get().GetAssetsByClass(UPluginInfo::StaticClass()->GetPathName())) {
    UObject* Object = Asset.ObjectPath.ResolveObject();
    if (!Object) Object = Asset.GetAsset();
    UPluginInfo* Pack = Cast<UPluginInfo>(Object);
    if (!Pack) continue;
    // Companies compare exactly: a pack is meant for one spelling.
    if (Pack->Company.empty() || Pack->Company == SignInState.GetUserCompany() || bSeesAll)
      PluginInfos.Add(Pack->ID, Pack);
  }
  bPluginInfosDirty = false;
  return PluginInfos;
}

bool UKelvoSubsystem::PluginIsActive(FName PluginName) { return GetPluginInfos().Contains(PluginName); }

// ---------------------------------------------------------------- rows

TMap<FName, FSceneRow> UKelvoSubsystem::GetSceneRows() {
  if (SignInState.GetUserUID().empty()) return {};
  NoticeMountedContent();
  if (bSceneRowsDirty) {
    kelvo::packs::GatherRows(GetPluginInfos(), &UPluginInfo::SceneTable, SceneRows);
    bSceneRowsDirty = false;
  }
  return SceneRows;
}

TMap<FName, FHdrRow> UKelvoSubsystem::GetHDRIRows() {
  if (SignInState.GetUserUID().empty()) return {};
  NoticeMountedContent();
  if (bHdrRowsDirty) {
    kelvo::packs::GatherRows(GetPluginInfos(), &UPluginInfo::HDRITable, HdrRows);
    bHdrRowsDirty = false;
  }
  return HdrRows;
}

TMap<FName, FMaterialRow> UKelvoSubsystem::GetMaterialRows() {
  if (SignInState.GetUserUID().empty()) return {};
  NoticeMountedContent();
  if (bMaterialRowsDirty) {
    // Rebuilt with the rows, so a pack the user no longer sees drops out.
    MaterialPluginIDs.Empty();
    kelvo::packs::GatherRows(GetPluginInfos(), &UPluginInfo::MaterialTable, MaterialRows, &MaterialPluginIDs);
    bMaterialRowsDirty = false;
  }
  return MaterialRows;
}

TSet<FName> UKelvoSubsystem::GetMaterialPluginIDs() {
  if (SignInState.GetUserUID().empty()) return {};
  GetMaterialRows();
  return MaterialPluginIDs;
}

// ---------------------------------------------------------------- HDR rows

bool UKelvoSubsystem::GetHdrRow(FString InHdrRowID, FHdrRow& OutHdrRow) {
  if (SignInState.GetUserUID().empty()) return false;
  GetHDRIRows();  // builds HdrRows when they are stale
  const FHdrRow* Found = HdrRows.Find(FName(InHdrRowID));
  if (!Found) return false;
  FHdrRow Row = *Found;
  kelvo::scenes::ApplyHdrOverrides(AccessLevel(ESettingsLevelEnum::SL_User), InHdrRowID, Row);
  OutHdrRow = Row;
  return true;
}

bool UKelvoSubsystem::GetCurrentHdrRow(FHdrRow& CurrentHdrRow) {
  return GetHdrRow(CurrentHdrRowID.ToString(), CurrentHdrRow);
}

void UKelvoSubsystem::SetCurrentHdrRow(FName HdrID) {
  FHdrRow Row;
  if (HdrID == CurrentHdrRowID || !GetHdrRow(HdrID.ToString(), Row)) return;
  CurrentHdrRowID = HdrID;
  AccessLevel(ESettingsLevelEnum::SL_User).CurrentHDR = HdrID;
  OnCurrentHdrChanged.Broadcast(HdrID, Row);
  SaveSceneSettings();
}

// ---------------------------------------------------------------- materials

UMaterialInterface* UKelvoSubsystem::GetMaterial(const FName& FullID) {
  if (SignInState.GetUserUID().empty()) return nullptr;
  GetMaterialRows();  // builds MaterialRows when they are stale
  // The cached row, so that the loaded material stays found through it.
  const FMaterialRow* Row = MaterialRows.Find(FullID);
  return Row ? Row->Material.LoadSynchronous() : nullptr;
}

FName UKelvoSubsystem::FindMaterialID(const UMaterialInterface* Material) {
  const FSoftObjectPath Path = FSoftObjectPath::FromObject(Material);
  for (const auto& [Id, Row] : GetMaterialRows())
    if (Row.Material.ToSoftObjectPath() == Path) return Id;
  return NAME_None;
}

FString UKelvoSubsystem::CreateCustomMaterial(FString PresetName, UMaterialData* InParentMaterial,
                                              ESettingsLevelEnum SettingsLevel) {
  (void)PresetName;  // the copy takes its name from the parent
  UClass* MaterialClass = LoadClass<UMaterialData>(KelvoMaterialDataClassPath);
  if (!::IsValid(InParentMaterial) || !MaterialClass) return FString();
  UMaterialData* Material = NewObject<UMaterialData>(this, MaterialClass);
  if (!Material) return FString();
  FString Id = FGuid::NewGuid().ToString(EGuidFormats::Digits);
  Material->DuplicateFromMaterial(InParentMaterial, Id);
  AccessLevel(SettingsLevel).CustomMaterials.Add(Id, Material);
  CompositeSettings();
  return Id;
}

bool UKelvoSubsystem::DeleteCustomMaterial(FString PresetID, ESettingsLevelEnum SettingsLevel) {
  if (AccessLevel(SettingsLevel).CustomMaterials.Remove(PresetID) == 0) return false;
  CompositeSettings();
  return true;
}

UMaterialData* UKelvoSubsystem::GetCustomMaterial(FString CustomMaterialID) const {
  return GetCompositedSettings().CustomMaterials.FindRef(CustomMaterialID);
}

TMap<FString, UMaterialData*> UKelvoSubsystem::GetCustomMaterials() const {
  return GetCompositedSettings().CustomMaterials;
}
