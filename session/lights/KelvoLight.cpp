#include "session/lights/KelvoLight.h"

#include "session/Serializer.h"
#include "session/presets/KelvoObjectInterface.h"

KELVO_IMPLEMENT_CLASS(AKelvoLight, "KelvoLight", "/Script/KELVO")

// A light's content events are the same "Load"/"Save" pair as every content object's.
bool AKelvoLight::Load(const USerializer* Serializer) { return IKelvoObjectInterface::Execute_Load(this, Serializer); }

bool AKelvoLight::Save(USerializer* Serializer) { return IKelvoObjectInterface::Execute_Save(this, Serializer); }
