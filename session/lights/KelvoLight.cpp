#include "session/lights/KelvoLight.h"

#include "session/Serializer.h"

KELVO_IMPLEMENT_CLASS(AKelvoLight, "KelvoLight", "/Script/KELVO")

namespace {

const FName& LoadEventName() {
  static const FName Name("Load");
  return Name;
}

const FName& SaveEventName() {
  static const FName Name("Save");
  return Name;
}

}  // namespace

bool AKelvoLight::Load(const USerializer* Serializer) {
  return CallFunctionByName<bool(const USerializer*)>(LoadEventName(), Serializer).value_or(false);
}

bool AKelvoLight::Save(USerializer* Serializer) {
  return CallFunctionByName<bool(USerializer*)>(SaveEventName(), Serializer).value_or(false);
}
