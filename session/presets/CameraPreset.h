#pragma once
// UCameraPreset: a saved camera state.

#include <vector>

#include "session/presets/KelvoPresetBase.h"

class UCameraPreset : public UKelvoPresetBase {
  KELVO_CLASS(UCameraPreset, UKelvoPresetBase)

 public:
  // Name, the two flags, then one number per value named by its curve.
  void Save(USerializer* Serializer) override;
  // Values always comes out with one entry per curve; names absent from the
  // object leave their entry as it was (0 when new).
  void Load(const USerializer* Serializer) override;

  bool bSmartOrigin = false;
  bool bAutoFocus = false;
  // One float per camera curve, in curve order.
  std::vector<float> Values;
};
