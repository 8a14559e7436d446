#pragma once
// The content's render preview ("/Game/UI/Render/RenderPreview"): the box the
// executor puts over the window while a job renders, with the job's name,
// the frame being rendered out of how many, the sample of the frame being
// rendered (or the samples each frame takes) and, once a frame is done, the
// time left.

#include "engine/core/DateTime.h"
#include "engine/core/String.h"
#include "engine/delegates/Delegates.h"
#include "engine/widgets/Widget.h"

class UMoviePipeline;
class UTextBlock;

namespace kelvo::content {

// The preview's lines for Pipeline, job JobIndex (from 0) of JobCount, at Now.
FString RenderProgressText(const UMoviePipeline& Pipeline, const FString& JobName, int32 JobIndex, int32 JobCount,
                           const FDateTime& Now);

}  // namespace kelvo::content

class UWBP_RenderPreview : public UUserWidget {
  KELVO_CLASS(UWBP_RenderPreview, UUserWidget)

 public:
  ~UWBP_RenderPreview() override;
  UTextBlock* ProgressText = nullptr;
  // Follows the running pipeline; the text stays as it was when none runs.
  void UpdateProgress();

 protected:
  void BuildWidgetTree() override;
  void BindWidgets() override;
  void NativeConstruct() override;
  void NativeDestruct() override;

 private:
  FDelegateHandle FrameHandle;
  FDelegateHandle SampleHandle;
};
