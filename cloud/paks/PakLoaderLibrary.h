#pragma once
// UPakLoaderLibrary: the PakLoader module's functions for the content.

#include "engine/core/String.h"
#include "engine/object/Object.h"

class UPakLoaderLibrary : public UObject {
  KELVO_CLASS(UPakLoaderLibrary, UObject)

 public:
  static void RegisterFunctions(UClass& Class);

  // The SHA-1 of the file's bytes as 40 upper-case hex digits; empty when the
  // file cannot be read.
  static FString SHA1SUM(FString Filename);
};
