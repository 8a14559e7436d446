/*
 * Passes load and save requests on to an object's own events, looked up by name at run time, and
 * treats an invalid object like one whose event is absent.
 */
#include "session/presets/KelvoObjectInterface.h"

#include "engine/object/Object.h"

namespace {

const FName& LoadEventName() {
  // Built on first use and kept for later calls.
  static const FName Name("Load");
  return Name;
}

const FName& SaveEventName() {
  static const FName Name("Save");
  return Name;
}

}  // namespace

bool IKelvoObjectInterface::Execute_Load(UObject* Object, const USerializer* Serializer) {
  if (!IsValid(Object)) return false;
  return Object->CallFunctionByName<bool(const USerializer*)>(LoadEventName(), Serializer).value_or(false);
}

bool IKelvoObjectInterface::Execute_Save(UObject* Object, USerializer* Serializer) {
  if (!IsValid(Object)) return false;
  return Object->CallFunctionByName<bool(USerializer*)>(SaveEventName(), Serializer).value_or(false);
}
