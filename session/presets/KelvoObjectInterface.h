#pragma once
// IKelvoObjectInterface: objects of the content (scene level scripts) that
// keep their own settings implement the events "Load" and "Save". Native code
// reaches them only through the Execute_ calls, which do nothing for objects
// without the event.

class UObject;
class USerializer;

class IKelvoObjectInterface {
 public:
  // The object's "Load" result; false when the object (or its event) is missing.
  static bool Execute_Load(UObject* Object, const USerializer* Serializer);
  // The object's "Save" result; false when the object (or its event) is missing.
  static bool Execute_Save(UObject* Object, USerializer* Serializer);

 protected:
  ~IKelvoObjectInterface() = default;
};
