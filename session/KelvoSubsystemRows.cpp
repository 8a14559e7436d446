// The hub's content packs, their scene, HDR and material rows, the current
// HDR row, and the user's custom materials.

#include "engine/core/Guid.h"
#include "engine/framework/AssetLoading.h"
#include "engine/image/Material.h"
#include "session/KelvoSubsystem.h"
#include "session/materials/MaterialData.h"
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

// ---------------------------------------------------------------- content packs and rows
// Nobody signed in sees no pack and no row, and the lists stay to be built
// once the user is known.

TMap<FName, UPluginInfo*> UKelvoSubsystem::GetPluginInfos() {
  if (SignInState.GetUserUID().empty()) return {};
  return PackRows.Packs(SignInState.GetUserCompany());
}

// Goes through GetPluginInfos, so no pack counts as active until a user is known.
bool UKelvoSubsystem::PluginIsActive(FName PluginName) { return GetPluginInfos().Contains(PluginName); }

// Returned by value: a caller may keep or change the map without touching the rows held in
// PackRows. The same goes for the HDR and material rows below.
TMap<FName, FSceneRow> UKelvoSubsystem::GetSceneRows() {
  if (SignInState.GetUserUID().empty()) return {};
  return PackRows.SceneRows(SignInState.GetUserCompany());
}

TMap<FName, FHdrRow> UKelvoSubsystem::GetHDRIRows() {
  if (SignInState.GetUserUID().empty()) return {};
  return PackRows.HdrRows(SignInState.GetUserCompany());
}

TMap<FName, FMaterialRow> UKelvoSubsystem::GetMaterialRows() {
  if (SignInState.GetUserUID().empty()) return {};
  return PackRows.MaterialRows(SignInState.GetUserCompany());
}

TSet<FName> UKelvoSubsystem::GetMaterialPluginIDs() {
  if (SignInState.GetUserUID().empty()) return {};
  return PackRows.MaterialPackIDs(SignInState.GetUserCompany());
}

// ---------------------------------------------------------------- HDR rows

bool UKelvoSubsystem::GetHdrRow(FString InHdrRowID, FHdrRow& OutHdrRow) {
  if (SignInState.GetUserUID().empty()) return false;
  // This looks in the held rows directly and so skips the copy of the whole map that GetHDRIRows
  // makes.
  const FHdrRow* Found = PackRows.HdrRows(SignInState.GetUserCompany()).Find(FName(InHdrRowID));
  if (!Found) return false;
  // The overrides go onto a copy. Applied to the held row, they would stay there after the user
  // had changed or removed them.
  FHdrRow Row = *Found;
  kelvo::scenes::ApplyHdrOverrides(AccessLevel(ESettingsLevelEnum::SL_User), InHdrRowID, Row);
  // Written only on success, so a caller's row is untouched when the result is false.
  OutHdrRow = Row;
  return true;
}

// Brings the user's overrides with it, as it goes through GetHdrRow.
bool UKelvoSubsystem::GetCurrentHdrRow(FHdrRow& CurrentHdrRow) {
  return GetHdrRow(CurrentHdrRowID.ToString(), CurrentHdrRow);
}

void UKelvoSubsystem::SetCurrentHdrRow(FName HdrID) {
  FHdrRow Row;
  // Choosing the current row again does nothing, so it raises no event and causes no save. An
  // unknown id is dropped before any state changes; the same lookup fills Row for the event.
  if (HdrID == CurrentHdrRowID || !GetHdrRow(HdrID.ToString(), Row)) return;
  // The new id is in place before the event, so a handler that asks for the current row gets the
  // new one.
  CurrentHdrRowID = HdrID;
  AccessLevel(ESettingsLevelEnum::SL_User).CurrentHDR = HdrID;
  OnCurrentHdrChanged.Broadcast(HdrID, Row);
  // Comes after the event, so that what the handlers changed in the scene can be part of what is
  // saved.
  SaveSceneSettings();
}

// ---------------------------------------------------------------- materials

UMaterialInterface* UKelvoSubsystem::GetMaterial(const FName& FullID) {
  if (SignInState.GetUserUID().empty()) return nullptr;
  // The cached row, so that the loaded material stays found through it.
  const FMaterialRow* Row = PackRows.MaterialRows(SignInState.GetUserCompany()).Find(FullID);
  // Waits for the load if the material is not in memory yet. An id without a row gives null.
  return Row ? Row->Material.LoadSynchronous() : nullptr;
}

FName UKelvoSubsystem::FindMaterialID(const UMaterialInterface* Material) {
  // The search compares paths, so none of the rows' materials has to be loaded for it. The first
  // row with the same path wins.
  const FSoftObjectPath Path = FSoftObjectPath::FromObject(Material);
  for (const auto& [Id, Row] : GetMaterialRows())
    if (Row.Material.ToSoftObjectPath() == Path) return Id;
  return NAME_None;
}

// Copies the parent under a new id, stores the copy at the given level and returns the id. An
// empty id means nothing was created.
FString UKelvoSubsystem::CreateCustomMaterial(FString PresetName, UMaterialData* InParentMaterial,
                                              ESettingsLevelEnum SettingsLevel) {
  (void)PresetName;  // the copy takes its name from the parent
  // The object is made from the class at this path, which must be UMaterialData or derive from it.
  UClass* MaterialClass = LoadClass<UMaterialData>(KelvoMaterialDataClassPath);
  if (!::IsValid(InParentMaterial) || !MaterialClass) return FString();
  UMaterialData* Material = NewObject<UMaterialData>(this, MaterialClass);
  if (!Material) return FString();
  // Thirty-two hex digits without hyphens. The same text goes to the copy and serves as its key in
  // the map, and the two must agree.
  FString Id = FGuid::NewGuid().ToString(EGuidFormats::Digits);
  Material->DuplicateFromMaterial(InParentMaterial, Id);
  AccessLevel(SettingsLevel).CustomMaterials.Add(Id, Material);
  // GetCustomMaterial reads the composed settings, so without this step the id returned here would
  // not be found yet.
  CompositeSettings();
  return Id;
}

bool UKelvoSubsystem::DeleteCustomMaterial(FString PresetID, ESettingsLevelEnum SettingsLevel) {
  // Only the given level is searched. If the id is not there, nothing is composed again.
  if (AccessLevel(SettingsLevel).CustomMaterials.Remove(PresetID) == 0) return false;
  CompositeSettings();
  return true;
}

UMaterialData* UKelvoSubsystem::GetCustomMaterial(FString CustomMaterialID) const {
  return GetCompositedSettings().CustomMaterials.FindRef(CustomMaterialID);
}

// The map is a copy but its pointers are not: a change to a material reached through it changes
// the hub's own object.
TMap<FString, UMaterialData*> UKelvoSubsystem::GetCustomMaterials() const {
  return GetCompositedSettings().CustomMaterials;
}
