#pragma once
// UZipLibrary: the module's function library; it has no functions of its own.

#include "engine/object/Object.h"

class UZipLibrary : public UObject {
  KELVO_CLASS(UZipLibrary, UObject)
};
