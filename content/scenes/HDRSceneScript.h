#pragma once
// ABP_HDRScene: the HDR scene's level script, as the content's blueprint has
// it. The scene places the HDRI backdrop; the script gives it the current HDR
// row's geometry type and height whenever the row changes, keeps the scene's
// HDR choice in the per-scene settings (its "Save" and "Load"), hands model
// placement the scene's volumes and says whether an alpha-mask still keeps
// the ground's shadow.

#include "model/scenes/HDRLevelScriptActor.h"

class AVolume;
class FName;
struct FHdrRow;
class UKelvoSubsystem;

class ABP_HDRScene : public AHDRLevelScriptActor {
  KELVO_CLASS(ABP_HDRScene, AHDRLevelScriptActor)

 public:
  static void RegisterFunctions(UClass& Class);

  void BeginPlay() override;
  void EndPlay(EEndPlayReason EndPlayReason) override;

  // Gives every backdrop of the scene's level the row's projection.
  void ApplyHdrRow(const FHdrRow& Row);

  // The content's choice: the contact shadow in an alpha-mask still's alpha
  // (off: the mask holds the model only).
  bool bShadowInAlphaMask = false;

 private:
  bool Save(USerializer* Serializer);
  bool Load(const USerializer* Serializer);
  void GetMinAndMaxVolumes(AVolume*& MinVolume, AVolume*& MaxVolume);
  UKelvoSubsystem* GetHub() const;
};
