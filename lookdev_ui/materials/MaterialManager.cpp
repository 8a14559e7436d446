/*
 * Keeps one row per dynamic material instance of the subject and passes edits, highlights and
 * resets between those rows and the editor page. A subject change arrives at SubjectChanged, which
 * decides whether UpdateMaterialsFromSubject has to rebuild the rows. The rebuild fills
 * MatToWidgetMap, through which outlining and single resets later find their row. EditMatInst
 * stores the opened row in ActiveModelMatInst, and UpdateDifferentState marks whichever row is
 * stored there. DiffMaterialCount follows the marks and decides whether the global reset button
 * shows.
 */
#include "lookdev_ui/materials/MaterialManager.h"

#include "engine/core/Paths.h"
#include "engine/framework/Actor.h"
#include "engine/framework/GameInstance.h"
#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "lookdev_ui/materials/MaterialEdit.h"
#include "lookdev_ui/materials/ModelMatInst.h"
#include "session/KelvoSubsystem.h"
#include "session/services/SubjectMaterials.h"

KELVO_IMPLEMENT_CLASS(UMaterialManager, "MaterialManager", "/Script/KELVO")

namespace {

// The result is null both for a null actor and for one without the interface, so callers need a
// single check.
ISubjectMaterials* SubjectMaterialsOf(AActor* Subject) { return dynamic_cast<ISubjectMaterials*>(Subject); }

// ASCII letters compared through their lower-case forms.
bool SameFileName(const FString& A, const FString& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    // Characters outside A to Z pass through unchanged, so "Chair.GLB" equals "chair.glb" but
    // accented letters in different case stay different.
    auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
    if (Lower(A[i]) != Lower(B[i])) return false;
  }
  return true;
}

}  // namespace

void UMaterialManager::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("SubjectChanged", &UMaterialManager::SubjectChanged);
  Class.AddMemberFunction("UpdateMaterialsFromSubject", &UMaterialManager::UpdateMaterialsFromSubject);
  Class.AddMemberFunction("EditMatInst", &UMaterialManager::EditMatInst);
  Class.AddMemberFunction("OutlineMaterial", &UMaterialManager::OutlineMaterial);
  Class.AddMemberFunction("StopOutlineMaterial", &UMaterialManager::StopOutlineMaterial);
  Class.AddMemberFunction("UpdateOutlinedWidgetSelected", &UMaterialManager::UpdateOutlinedWidgetSelected);
  Class.AddMemberFunction("ResetActiveWidget", &UMaterialManager::ResetActiveWidget);
  Class.AddMemberFunction("ResetAllMaterialsToDefault", &UMaterialManager::ResetAllMaterialsToDefault);
  Class.AddMemberFunction("ResetMaterialToDefault", &UMaterialManager::ResetMaterialToDefault);
  Class.AddMemberFunction("UpdateDifferentState", &UMaterialManager::UpdateDifferentState);
  Class.AddMemberFunction("UpdateDiffMaterials", &UMaterialManager::UpdateDiffMaterials);
  Class.AddMemberFunction("GetCurrentSubject", &UMaterialManager::GetCurrentSubject);
  Class.AddMemberFunction("GetLoadedFileName", &UMaterialManager::GetLoadedFileName);
}

void UMaterialManager::BindWidgets() {
  Super::BindWidgets();
  BindWidget(MatSwitcher, "MatSwitcher");
  BindWidget(MaterialTitle, "MaterialTitle");
  BindWidget(MaterialResetGlobal, "MaterialResetGlobal");
  BindWidget(MatBox, "MatBox");
  BindWidget(MaterialEdit, "MaterialEdit");
}

bool UMaterialManager::Initialize() {
  if (!Super::Initialize()) return false;
  // The handler is bound by name, so the string has to match the one given in RegisterFunctions.
  if (MaterialResetGlobal) RebindDynamic(MaterialResetGlobal->OnClicked, this, "ResetAllMaterialsToDefault");
  return true;
}

// Goes back to page 0 of the switcher, closing the editor first if another page was showing.
// Listening is switched on in either case, because EditMatInst may have switched it off.
void UMaterialManager::ResetActiveWidget() {
  if (MatSwitcher && MatSwitcher->GetActiveWidgetIndex() != 0) {
    if (MaterialEdit) MaterialEdit->DestructSetting();
    MatSwitcher->SetActiveWidgetIndex(0);
  }
  ListenMouseDown(true);
}

void UMaterialManager::ConstructSetting() {
  if (GetIsActiveSetting()) ResetActiveWidget();
  Super::ConstructSetting();
}

// Asks for the current subject anew on activation. Any link may be null; SubjectChanged then gets
// a null actor, which returns to the list page and leaves the rows as they are.
void UMaterialManager::ConstructActiveSetting_Implementation() {
  const UGameInstance* GameInstance = GetGameInstance();
  const UKelvoSubsystem* Hub = GameInstance ? GameInstance->GetSubsystem<UKelvoSubsystem>() : nullptr;
  ISubjectMaterials* Subject = Hub ? Hub->GetSubjectMaterials() : nullptr;
  SubjectChanged(Subject ? Subject->GetSubjectActor() : nullptr);
  ListenMouseDown(true);
}

void UMaterialManager::DestructActiveSetting_Implementation() {
  ListenMouseDown(false);
  StopOutlineMaterial();
}

void UMaterialManager::SubjectChanged(AActor* InSubject) {
  ResetActiveWidget();
  const ISubjectMaterials* Subject = SubjectMaterialsOf(InSubject);
  const FString FileName = Subject ? Subject->GetSubjectModelFileName() : FString();
  // Leaving before LoadedFileName is touched keeps the previous title and rows for a subject
  // without a file name.
  if (FileName.empty()) return;
  // A reimport of the same file brings new material instances: the rows are
  // rebuilt unless they still show exactly the subject's materials.
  if (!LoadedFileName.empty() && SameFileName(LoadedFileName, FileName) && RowsShow(*Subject)) return;
  LoadedFileName = FileName;
  if (MaterialTitle) MaterialTitle->SetText(FText::FromString(FPaths::GetBaseFilename(FileName)));
  UpdateMaterialsFromSubject(InSubject);
}

// Counts slots, not distinct materials: slots A, A, B against two rows give 3 >= 2, while slots A,
// B against three rows give 2 >= 3 and ask for a rebuild. One material without a row is enough for
// false.
bool UMaterialManager::RowsShow(const ISubjectMaterials& Subject) const {
  size_t Materials = 0;
  for (const FSubjectMaterialSlot& Slot : Subject.GetSubjectMaterialSlots()) {
    auto* Material = Cast<UMaterialInstanceDynamic>(Slot.Material);
    if (!Material) continue;
    if (!FindRow(Material)) return false;
    ++Materials;
  }
  return Materials >= MatToWidgetMap.Num();
}

void UMaterialManager::HideGlobalReset() {
  DiffMaterialCount = 0;
  if (MaterialResetGlobal) MaterialResetGlobal->SetVisibility(ESlateVisibility::Hidden);
}

void UMaterialManager::UpdateMaterialsFromSubject(AActor* InSubject) {
  const ISubjectMaterials* Subject = SubjectMaterialsOf(InSubject);
  // Everything the rebuild needs is tested before anything is cleared, so a call that cannot
  // succeed leaves the old list standing.
  if (!Subject || !ModelMatInstClass || !ModelMatInstClass->IsChildOf(UModelMatInst::StaticClass()) || !MatBox) return;
  CurrentSubject = InSubject;
  if (MaterialEdit) MaterialEdit->ClearActiveMatInst();
  HideGlobalReset();
  // Has to come before the map is emptied, since the row to deselect is looked up there.
  StopOutlineMaterial();
  MatToWidgetMap.Empty();
  MatBox->ClearChildren();
  // The old rows are gone: no reference to one may outlive the rebuild.
  ActiveModelMatInst.Reset();

  for (const FSubjectMaterialSlot& Slot : Subject->GetSubjectMaterialSlots()) {
    auto* Material = Cast<UMaterialInstanceDynamic>(Slot.Material);
    if (!Material) continue;
    // Slots sharing an instance share a row: slots (A, 1), (B, 2), (A, 3) give two rows, with A
    // holding the indices 1 and 3.
    if (UModelMatInst* const* Existing = MatToWidgetMap.Find(Material)) {
      (*Existing)->AddNewStencilIndex(Slot.StencilIndex);
      continue;
    }
    auto* Row = Cast<UModelMatInst>(CreateWidgetInstance(*this, ModelMatInstClass));
    if (!Row) continue;
    MatToWidgetMap.Add(Material, Row);
    // Starts as null so that a failed lookup passes no texture on; InitWithMatIndex then leaves
    // the image's brush alone.
    UTexture* BaseMap = nullptr;
    Material->GetTextureParameterValue(FName("BaseColorMap"), BaseMap);
    Row->InitWithMatIndex(Material, Material->GetName(), Cast<UTexture2D>(BaseMap), Slot.StencilIndex);
    MatBox->AddChild(Row);
  }
}

// The highlight ends before the argument is examined, so even a call that opens nothing clears it.
void UMaterialManager::EditMatInst(UModelMatInst* InModelMatInst) {
  StopOutlineMaterial();
  if (!InModelMatInst) return;
  UMaterialInstanceDynamic* Material = InModelMatInst->GetMatInstDynamic();
  if (!Material || !MaterialEdit || !MatSwitcher) return;
  // The editor reports the material it leaves to that material's row.
  if (MaterialEdit->GetActiveMatInst() != Material) MaterialEdit->DestructSetting();
  // Set after the old material is left and before the new one is read, so that differences
  // reported in between reach the right row.
  ActiveModelMatInst = InModelMatInst;
  // Listening goes off only if bLockDuringMatEdit is false; ResetActiveWidget switches it on
  // again.
  if (!bLockDuringMatEdit) ListenMouseDown(false);
  MaterialEdit->InitFromMatInst(Material, CurrentSubject.Get());
  MatSwitcher->SetActiveWidget(MaterialEdit);
}

// Gives null for a null material, for one without a row and for a row that is no longer valid, so
// callers test only the result.
UModelMatInst* UMaterialManager::FindRow(const UMaterialInstanceDynamic* Material) const {
  UModelMatInst* const* Row = Material ? MatToWidgetMap.Find(Material) : nullptr;
  return Row && ::IsValid(*Row) ? *Row : nullptr;
}

// Ends the previous highlight first, so this manager has at most one material highlighted at a
// time.
void UMaterialManager::OutlineMaterial(TWeakObjectPtr<UMaterialInstanceDynamic> InMatObjPtr) {
  StopOutlineMaterial();
  UMaterialInstanceDynamic* Material = InMatObjPtr.Get();
  if (!Material) return;
  // Must be stored before the next call, which finds its row through OutlinedMaterial.
  OutlinedMaterial = InMatObjPtr;
  UpdateOutlinedWidgetSelected(true);
  bActiveOutline = true;
  Material->SetVectorParameterValue(FName("HighlightColor"), HighlightColor);
}

void UMaterialManager::StopOutlineMaterial() {
  if (!bActiveOutline) return;
  // A material that has since been destroyed only skips the colour write; the flag and the weak
  // pointer are still cleared.
  if (UMaterialInstanceDynamic* Material = OutlinedMaterial.Get())
    Material->SetVectorParameterValue(FName("HighlightColor"), FLinearColor(0, 0, 0, 1));
  bActiveOutline = false;
  // Runs before OutlinedMaterial is reset, as the row could not be found afterwards.
  UpdateOutlinedWidgetSelected(false);
  OutlinedMaterial.Reset();
}

void UMaterialManager::UpdateOutlinedWidgetSelected(bool bSelected) {
  if (UModelMatInst* Row = FindRow(OutlinedMaterial.Get())) Row->SetSelectedState(bSelected);
}

// MaterialEdit must be set, which both callers check. The event comes first because the editor
// takes the values it finds at the next opening as the new defaults.
void UMaterialManager::ResetThroughEditor(UMaterialInstanceDynamic* Material) {
  if (Material) CallFunctionByName<void(UMaterialInstanceDynamic*)>(RestoreMaterialValuesEvent, Material);
  MaterialEdit->ResetMaterialHelper(Material, CurrentSubject.Get());
}

void UMaterialManager::ResetAllMaterialsToDefault() {
  if (!MatBox || !MaterialEdit) return;
  for (UWidget* Child : MatBox->GetAllChildren()) {
    auto* Row = Cast<UModelMatInst>(Child);
    if (!Row || !Row->GetIsMatDiffFromDefault()) continue;
    ResetThroughEditor(Row->GetMatInstDynamic());
    Row->SetResetDefaultState(false);
  }
  // The loop unmarks rows without lowering the count, so the count is set to zero here in one
  // step.
  HideGlobalReset();
}

void UMaterialManager::ResetMaterialToDefault(const TWeakObjectPtr<UMaterialInstanceDynamic>& InMatSoftPtr) {
  if (!MaterialEdit) return;
  ResetThroughEditor(InMatSoftPtr.Get());
  // Only a row counted as differing comes off the count, and it is unmarked
  // with it, so that the count always equals the marked rows.
  UModelMatInst* Row = FindRow(InMatSoftPtr.Get());
  if (!Row || !Row->GetIsMatDiffFromDefault()) return;
  Row->SetResetDefaultState(false);
  UpdateDiffMaterials(false);
}

// The button changes only when the count leaves or reaches zero: from 2, one decrement keeps it
// visible, the second hides it, and a third returns without going negative.
void UMaterialManager::UpdateDiffMaterials(bool bIncrement) {
  if (bIncrement) {
    if (DiffMaterialCount == 0 && MaterialResetGlobal) MaterialResetGlobal->SetVisibility(ESlateVisibility::Visible);
    ++DiffMaterialCount;
    return;
  }
  if (DiffMaterialCount <= 0) return;
  if (--DiffMaterialCount == 0 && MaterialResetGlobal) MaterialResetGlobal->SetVisibility(ESlateVisibility::Hidden);
}

void UMaterialManager::UpdateDifferentState(bool bDiffFromDefault) {
  UModelMatInst* Row = ActiveModelMatInst.Get();
  // Repeated reports of the same state stop here, so a row edited in several parameters is counted
  // once.
  if (!Row || Row->GetIsMatDiffFromDefault() == bDiffFromDefault) return;
  Row->SetResetDefaultState(bDiffFromDefault);
  // A row that could not record the state is not counted.
  if (Row->GetIsMatDiffFromDefault() == bDiffFromDefault) UpdateDiffMaterials(bDiffFromDefault);
}
