/*
 * Draws one row of the material list and turns mouse input on it into calls to the owning
 * UMaterialManager. InitWithMatIndex ties the row to a material and fills in its name, picture and
 * colour. A press opens the editor page through the manager, and the reset button asks the manager
 * to restore the material. The text colour depends on selection first and hover second, while the
 * reset button appears only while the row is marked as different from its default.
 */
#include "lookdev_ui/materials/ModelMatInst.h"

#include <algorithm>

#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "lookdev_ui/materials/MaterialManager.h"

KELVO_IMPLEMENT_CLASS(UModelMatInst, "ModelMatInst", "/Script/KELVO")

void UModelMatInst::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("InitWithMatIndex", &UModelMatInst::InitWithMatIndex);
  Class.AddMemberFunction("AddNewStencilIndex", &UModelMatInst::AddNewStencilIndex);
  Class.AddMemberFunction("SetResetDefaultState", &UModelMatInst::SetResetDefaultState);
  Class.AddMemberFunction("SetSelectedState", &UModelMatInst::SetSelectedState);
  Class.AddMemberFunction("GetIsMatDiffFromDefault", &UModelMatInst::GetIsMatDiffFromDefault);
  Class.AddMemberFunction("GetMatInstDynamic", &UModelMatInst::GetMatInstDynamic);
  // SetResetDefaultState binds the button by this same name, so a rename has to change both
  // strings.
  Class.AddMemberFunction("OnResetClicked", &UModelMatInst::OnResetClicked);
}

void UModelMatInst::BindWidgets() {
  Super::BindWidgets();
  BindWidget(MatNameText, "MatNameText");
  BindWidget(MatImage, "MatImage");
  BindWidget(MaterialReset, "MaterialReset");
}

void UModelMatInst::InitWithMatIndex(UMaterialInstanceDynamic* InMatPtr, FString InMatName, UTexture2D* InMatTexture,
                                     int32 InStencilIndex) {
  // Set before ShowMaterialColor, which reads the material through this pointer.
  OurMatPtr = InMatPtr;
  MatName = FText::FromString(std::move(InMatName));
  AddNewStencilIndex(InStencilIndex);
  if (MatNameText) MatNameText->SetText(MatName);
  if (MatImage) {
    MatImage->SetToolTipText(MatName);
    // False keeps the brush at its laid-out size instead of taking the texture's. With no texture
    // the image keeps its current brush and is only tinted.
    if (InMatTexture) MatImage->SetBrushFromTexture(InMatTexture, false);
  }
  ShowMaterialColor();
}

void UModelMatInst::ShowMaterialColor() {
  const UMaterialInstanceDynamic* Material = OurMatPtr.Get();
  FLinearColor Color(1, 1, 1, 1);
  if (!MatImage || !Material) return;
  // White leaves the image untinted. It is assigned again here so that the result does not depend
  // on what a failed read left in Color.
  if (!Material->GetVectorParameterValue(FName("BaseColor"), Color)) Color = FLinearColor(1, 1, 1, 1);
  // The swatch is opaque whatever the material's alpha.
  Color.A = 1.0f;
  MatImage->SetColorAndOpacity(Color);
}

// One material can cover several stencil indices, each kept once: adding 3, 5 and 3 leaves 3 and
// 5. Nothing is removed here, so a second InitWithMatIndex adds to the earlier indices.
void UModelMatInst::AddNewStencilIndex(int32 InStencilIndex) {
  if (std::find(StencilIndices.begin(), StencilIndices.end(), InStencilIndex) == StencilIndices.end())
    StencilIndices.push_back(InStencilIndex);
}

void UModelMatInst::SetResetDefaultState(bool bDiffFromDefault) {
  // An unchanged state ends here, so repeated calls do not rebind the click.
  if (!MaterialReset || bDiffFromDefault == bMatDiffFromDefault) return;
  bMatDiffFromDefault = bDiffFromDefault;
  RebindDynamic(MaterialReset->OnClicked, this, "OnResetClicked", bDiffFromDefault);
  MaterialReset->SetVisibility(bDiffFromDefault ? ESlateVisibility::Visible : ESlateVisibility::Collapsed);
}

void UModelMatInst::ColorName(bool bAsSelected) {
  if (MatNameText) MatNameText->SetColorAndOpacity(FSlateColor(bAsSelected ? SelectedTintColor : NormalTextColor));
}

void UModelMatInst::SetSelectedState(bool bNewSelected) {
  bSelected = bNewSelected;
  ColorName(bNewSelected);
}

// The values are restored first and the row is cleared afterwards. Without a manager above it, the
// row keeps its button, as nothing was reset.
void UModelMatInst::OnResetClicked() {
  UMaterialManager* Manager = GetTypedOuter<UMaterialManager>();
  if (!Manager) return;
  Manager->ResetMaterialToDefault(OurMatPtr);
  SetResetDefaultState(false);
}

void UModelMatInst::NativeConstruct() {
  Super::NativeConstruct();
  // A row that is constructed again starts unselected, in the normal text colour.
  bSelected = false;
  ColorName(false);
}

// The base class sees the press, but its reply is dropped: Handled keeps the click from travelling
// on to the widgets behind the row.
FReply UModelMatInst::NativeOnMouseButtonDown(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent) {
  Super::NativeOnMouseButtonDown(InGeometry, InMouseEvent);
  if (UMaterialManager* Manager = GetTypedOuter<UMaterialManager>()) Manager->EditMatInst(this);
  return FReply::Handled();
}

FReply UModelMatInst::NativeOnMouseButtonDoubleClick(const FGeometry&, const FPointerEvent&) {
  // The button-down already opened the editor; the content's double-click never fires.
  return FReply::Handled();
}

void UModelMatInst::NativeOnMouseEnter(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent) {
  Super::NativeOnMouseEnter(InGeometry, InMouseEvent);
  // Hover must not paint over the selected tint; the leave handler makes the same check before
  // going back to the normal colour.
  if (!bSelected && MatNameText) MatNameText->SetColorAndOpacity(FSlateColor(HoveredTextColor));
}

void UModelMatInst::NativeOnMouseLeave(const FPointerEvent& InMouseEvent) {
  Super::NativeOnMouseLeave(InMouseEvent);
  if (!bSelected) ColorName(false);
}
