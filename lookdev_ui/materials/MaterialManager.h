#pragma once
// UMaterialManager: the material list. One row per dynamic material instance
// of the subject; a row opens the editor page, a material can be highlighted
// in the viewport, and rows that differ from their imported values can be
// reset through the editor.

#include "engine/core/Map.h"
#include "engine/framework/Actor.h"
#include "engine/core/Math.h"
#include "engine/object/WeakObjectPtr.h"
#include "lookdev_ui/panels/SettingsBase.h"

class AActor;
class ISubjectMaterials;
class UButton;
class UMaterialEdit;
class UMaterialInstanceDynamic;
class UModelMatInst;
class UPanelWidget;
class UTextBlock;
class UWidgetSwitcher;

class UMaterialManager : public USettingsBase {
  KELVO_CLASS(UMaterialManager, USettingsBase)

 public:
  static void RegisterFunctions(UClass& Class);

  bool Initialize() override;
  void ConstructSetting() override;

  void SubjectChanged(AActor* InSubject);
  void UpdateMaterialsFromSubject(AActor* InSubject);
  void EditMatInst(UModelMatInst* InModelMatInst);
  void OutlineMaterial(TWeakObjectPtr<UMaterialInstanceDynamic> InMatObjPtr);
  void StopOutlineMaterial();
  void UpdateOutlinedWidgetSelected(bool bSelected);
  void ResetAllMaterialsToDefault();
  void ResetMaterialToDefault(const TWeakObjectPtr<UMaterialInstanceDynamic>& InMatSoftPtr);
  void UpdateDifferentState(bool bDiffFromDefault);
  void UpdateDiffMaterials(bool bIncrement);
  AActor* GetCurrentSubject() const { return CurrentSubject.Get(); }
  FString GetLoadedFileName() const { return LoadedFileName; }
  int32 GetDiffMaterialCount() const noexcept { return DiffMaterialCount; }
  UModelMatInst* FindRow(const UMaterialInstanceDynamic* Material) const;

  // Content events.
  static constexpr const char* ListenMouseDownEventsEvent = "ListenMouseDownEvents";
  static constexpr const char* AddOutlineBlendableEvent = "AddOutlineBlendable";
  // Puts the material's imported values back before the editor forgets its defaults.
  static constexpr const char* RestoreMaterialValuesEvent = "RestoreMaterialValues";

  TWeakObjectPtr<AActor> CurrentSubject;
  UClass* ModelMatInstClass = nullptr;
  TWeakObjectPtr<UModelMatInst> ActiveModelMatInst;
  UWidgetSwitcher* MatSwitcher = nullptr;
  UTextBlock* MaterialTitle = nullptr;
  UButton* MaterialResetGlobal = nullptr;
  UPanelWidget* MatBox = nullptr;
  UMaterialEdit* MaterialEdit = nullptr;
  TMap<const UMaterialInstanceDynamic*, UModelMatInst*> MatToWidgetMap;
  TWeakObjectPtr<UMaterialInstanceDynamic> OutlinedMaterial;
  bool bLockDuringMatEdit = true;
  bool bActiveOutline = false;
  FLinearColor HighlightColor{0, 1, 0, 1};

 protected:
  void BindWidgets() override;
  void ConstructActiveSetting_Implementation() override;
  void DestructActiveSetting_Implementation() override;
  void ResetActiveWidget();

 private:
  void ListenMouseDown(bool bListen) { CallFunctionByName<void(bool)>(ListenMouseDownEventsEvent, bListen); }
  void ResetThroughEditor(UMaterialInstanceDynamic* Material);
  void HideGlobalReset();
  bool RowsShow(const ISubjectMaterials& Subject) const;

  FString LoadedFileName;
  int32 DiffMaterialCount = 0;
};
