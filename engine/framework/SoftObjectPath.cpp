/*
 * Splits a stored asset path into package and object names, leaving the parsing to FPackageName.
 */
#include "engine/framework/SoftObjectPath.h"

#include "engine/framework/PackageName.h"

FString FSoftObjectPath::GetLongPackageName() const { return FPackageName::ObjectPathToPackageName(AssetPath); }

FString FSoftObjectPath::GetAssetName() const {
  return IsNull() ? FString() : FPackageName::ObjectPathToObjectName(AssetPath);
}
