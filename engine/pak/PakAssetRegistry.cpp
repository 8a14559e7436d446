#include "engine/pak/PakAssetRegistry.h"

#include "engine/core/FileHelper.h"
#include "engine/framework/AssetRegistry.h"
#include "engine/framework/AssetRegistryState.h"

namespace kelvo::pak {

TExpected<void> MergeAssetRegistryFile(const FString& Filename, const FString& RootPath) {
  FString Bytes;
  if (!FFileHelper::LoadFileToString(Bytes, Filename, static_cast<int64>(FAssetRegistryState::MaxBytes)))
    return Unexpected(EErrorCode::Io, "cannot read the asset registry file " + Filename);
  TExpected<FAssetRegistryState> State = FAssetRegistryState::Deserialize(Bytes);
  if (!State) return Unexpected(State.Error().Code, State.Error().Message + ": " + Filename);
  if (!RootPath.empty() && !State.Value().IsUnderRoot(RootPath))
    return Unexpected(EErrorCode::Malformed,
                      "the asset registry file " + Filename + " lists assets outside " + RootPath);
  IAssetRegistry::Get().AppendState(State.Value());
  return {};
}

}  // namespace kelvo::pak
