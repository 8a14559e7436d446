// Which parameters of the edited material differ from their defaults.

#include "engine/widgets/Panels.h"
#include "lookdev_ui/materials/MaterialEdit.h"

// Call this only when the flag really changes. It counts up or down without looking at the old
// value, so a repeated true would count one parameter twice; UpdateDiffState and ClearDiffState
// check first.
void UMaterialEdit::UpdateParamDiff(bool& bInParamDiff, bool bNewDiff) {
  bInParamDiff = bNewDiff;
  if (bNewDiff) {
    ++NumDiffParams;
    // The reset button is already showing, so a second difference only raises the count.
    if (bAnyParamDiff) return;
    bAnyParamDiff = true;
    if (MaterialReset) {
      MaterialReset->SetVisibility(ESlateVisibility::Visible);
      RebindDynamic(MaterialReset->OnClicked, this, "OnMaterialReset");
    }
    return;
  }
  // With no difference on record there is nothing to count down, which keeps the count from going
  // below zero.
  if (!bAnyParamDiff) return;
  // With two differences, the first one cleared leaves 1 and the button stays; the second leaves 0
  // and takes it away.
  if (--NumDiffParams > 0) return;
  NumDiffParams = 0;
  bAnyParamDiff = false;
  if (MaterialReset) {
    // Hidden keeps its place in the layout.
    MaterialReset->SetVisibility(ESlateVisibility::Hidden);
    MaterialReset->OnClicked.RemoveDynamic(this, "OnMaterialReset");
  }
}

bool UMaterialEdit::AnyParamDiffFromDefault() const {
  const std::pair<bool, bool> Flags[] = {{bBaseColorActive, bBaseColorDiff},
                                         {bBaseMapActive, bBaseMapDiff},
                                         {bEmissColorActive, bEmissColorDiff},
                                         {bEmissMapActive, bEmissMapDiff},
                                         {bMetOrGlossScaleActive, bMetOrGlossScaleDiff},
                                         {bRoughScaleActive, bRoughScaleDiff},
                                         {bMetMapActive, bMetMapDiff},
                                         {bSpecColorActive, bSpecColorDiff},
                                         {bSpecMapActive, bSpecMapDiff},
                                         {bNormScaleActive, bNormScaleDiff},
                                         {bNormMapActive, bNormMapDiff},
                                         {bOccScaleActive, bOccScaleDiff},
                                         {bOccMapActive, bOccMapDiff},
                                         {bAlphaCutoffActive, bAlphaCutoffDiff},
                                         {bRefractionIndexActive, bRefractionIndexDiff},
                                         {bUvActive, bUvColorDiff}};
  // An inactive parameter may carry a stale flag without affecting the answer.
  for (const auto& [bActive, bDiff] : Flags)
    if (bActive && bDiff) return true;
  return false;
}
