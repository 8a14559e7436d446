/*
 * Writes one row of HDR settings through nested serializer scopes, merging it with the rows
 * already stored.
 */
#include "model/scenes/HDRLevelScriptActor.h"

#include <optional>

#include "engine/core/String.h"
#include "session/Serializer.h"

KELVO_IMPLEMENT_CLASS(AHDRLevelScriptActor, "HDRLevelScriptActor", "/Script/Scene_HDR")

void AHDRLevelScriptActor::WriteToSerializer(USerializer* Serializer, const FString& InHdrRowID, float InIntensity,
                                             float InHeight, float InRotation) {
  if (!Serializer || InHdrRowID.empty() || kelvo::str::EqualsIgnoreCase(InHdrRowID, "None")) return;
  Serializer->WriteName("CurrentHDR", FName(InHdrRowID));
  // Rows written earlier keep their members; an "HDR" that is not an object is replaced.
  std::optional<FSerializerScope> Hdr;
  // The optional lets either constructor open the scope and keeps it open beyond the if, so the
  // row below lands inside "HDR".
  if (TSharedPtr<FJsonObject> Existing = Serializer->ReadObject("HDR"))
    Hdr.emplace(*Serializer, Existing);
  else
    Hdr.emplace(*Serializer, FString("HDR"));
  {
    // Closes before Hdr does, so the scopes unwind from the inside out.
    FSerializerScope Row(*Serializer, InHdrRowID);
    Serializer->WriteFloat("Intensity", InIntensity);
    Serializer->WriteFloat("Height", InHeight);
    Serializer->WriteFloat("Rotation", InRotation);
  }
}

void AHDRLevelScriptActor::LoadFromSerializer(const USerializer* Serializer) {
  // The value found is discarded, so no member is set from it.
  if (Serializer) (void)Serializer->ReadObject("HDR");
}
