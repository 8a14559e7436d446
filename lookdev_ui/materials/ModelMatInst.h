#pragma once
// UModelMatInst: one row of the material list: a material instance of the
// subject with its name, base colour image, stencil indices, highlight and
// difference-from-defaults state.

#include <vector>

#include "engine/core/Math.h"
#include "engine/object/WeakObjectPtr.h"
#include "engine/widgets/Widget.h"

class UButton;
class UImage;
class UMaterialInstanceDynamic;
class UTextBlock;
class UTexture2D;

class UModelMatInst : public UUserWidget {
  KELVO_CLASS(UModelMatInst, UUserWidget)

 public:
  static void RegisterFunctions(UClass& Class);

  void InitWithMatIndex(UMaterialInstanceDynamic* InMatPtr, FString InMatName, UTexture2D* InMatTexture,
                        int32 InStencilIndex);
  void AddNewStencilIndex(int32 InStencilIndex);
  // Without a MaterialReset button the state is not recorded.
  void SetResetDefaultState(bool bDiffFromDefault);
  void SetSelectedState(bool bNewSelected);
  bool GetIsMatDiffFromDefault() const noexcept { return bMatDiffFromDefault; }
  UMaterialInstanceDynamic* GetMatInstDynamic() const { return OurMatPtr.Get(); }
  const std::vector<int32>& GetStencilIndices() const noexcept { return StencilIndices; }
  // The image shows the material's base colour, over its base colour map
  // where it has one: what the model shows, also after an edit.
  void ShowMaterialColor();

  // The name colour for a selected or unselected row.
  void ColorName(bool bAsSelected);

  FReply NativeOnMouseButtonDown(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent) override;
  FReply NativeOnMouseButtonDoubleClick(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent) override;
  void NativeOnMouseEnter(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent) override;
  void NativeOnMouseLeave(const FPointerEvent& InMouseEvent) override;

  UTextBlock* MatNameText = nullptr;
  UImage* MatImage = nullptr;
  UButton* MaterialReset = nullptr;
  FText MatName = FText::FromString("DefaultName");
  bool bMatDiffFromDefault = false;
  FLinearColor SelectedTintColor{0.701102f, 0.223228f, 0.002732f, 1.0f};
  FLinearColor NormalTextColor{0.65f, 0.65f, 0.65f, 1.0f};
  FLinearColor HoveredTextColor{1.0f, 1.0f, 1.0f, 1.0f};
  TWeakObjectPtr<UMaterialInstanceDynamic> OurMatPtr;
  bool bSelected = false;

 protected:
  void BindWidgets() override;
  void NativeConstruct() override;
  void OnResetClicked();

 private:
  std::vector<int32> StencilIndices;
};
