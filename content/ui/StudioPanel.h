#pragma once
// The HUD's studio panel: the scene, the HDR environment, the light rig, the
// camera preset and the colourway, each chosen from what the hub and the
// subject offer, and a movie of the current camera animation.

#include <vector>

#include "engine/core/String.h"
#include "engine/object/WeakObjectPtr.h"
#include "lookdev_ui/panels/SettingsBase.h"

class UCloudJobSend;
class UTextBlock;
class UVerticalBox;

class UWBP_StudioPanel : public USettingsBase {
  KELVO_CLASS(UWBP_StudioPanel, USettingsBase)

 public:
  // What a chooser chooses.
  enum class EChoice : uint8 { Scene, Hdr, LightRig, CameraPreset, Colorway, Animation, Num };
  struct FOption {
    FString Id;
    FString Shown;
    bool bCurrent = false;
  };
  // The options the hub and the subject offer now, in a stable order.
  std::vector<FOption> OptionsOf(EChoice Which) const;
  void Choose(EChoice Which, const FString& Id);
  // Renders the current camera animation into the saved folder's renders.
  void RenderMovie();
  // Sends a still of the current view to the cloud render service.
  void SendStillToCloud();
  // The panel's lists, rebuilt from OptionsOf.
  void Refresh();

  UTextBlock* StatusText = nullptr;

 protected:
  void BuildWidgetTree() override;
  void BindWidgets() override;
  void NativeOnInitialized() override;
  void ConstructActiveSetting_Implementation() override;

 private:
  UVerticalBox* BoxOf(EChoice Which) const;
  // The options each list shows, so that an unchanged list is not rebuilt.
  std::vector<std::vector<FOption>> Shown;
  int32 MadeButtons = 0;
  TWeakObjectPtr<UCloudJobSend> CloudSend;
};
