#include "session/scenes/HdrOverrides.h"

#include "session/KelvoSettings.h"
#include "session/scenes/RowFields.h"
#include "session/scenes/SceneRows.h"

namespace kelvo::scenes {

void ApplyHdrOverrides(const FKelvoSettings& Settings, const FString& HdrRowId, FHdrRow& Row) {
  const FJsonObject* Scene = Settings.Scenes.Find(HdrSceneId);
  const TSharedPtr<FJsonObject>* Rows = nullptr;
  const TSharedPtr<FJsonObject>* Values = nullptr;
  if (!Scene || !Scene->TryGetObjectField("HDR", Rows) || !*Rows || !(*Rows)->TryGetObjectField(HdrRowId, Values) ||
      !*Values)
    return;
  // A value that is no number is ignored, so the reads' results do not matter.
  kelvo::rows::ReadFloat(**Values, "Intensity", Row.Intensity);
  kelvo::rows::ReadFloat(**Values, "Height", Row.Height);
  kelvo::rows::ReadFloat(**Values, "Rotation", Row.Rotation);
}

}  // namespace kelvo::scenes
