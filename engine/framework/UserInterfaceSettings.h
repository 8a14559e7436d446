#pragma once
// The engine's user-interface settings: the application-wide UI scale.

#include "engine/object/Object.h"

class UUserInterfaceSettings : public UObject {
  KELVO_CLASS(UUserInterfaceSettings, UObject)

 public:
  // The one settings object of the process, made on first use.
  static UUserInterfaceSettings* GetMutable();

  float ApplicationScale = 1.0f;
};
