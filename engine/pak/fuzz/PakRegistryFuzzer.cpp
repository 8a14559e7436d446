// Reads registry files from the input. A file that reads must write back to
// a file that reads to the same assets, and its listing must hold only
// package paths a mount could resolve. Built and run by scripts/build-fuzzers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/framework/AssetRegistryState.h"
#include "engine/framework/PackageName.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
  const kelvo::TExpected<FAssetRegistryState> Read = FAssetRegistryState::Deserialize(Input);
  if (!Read) {
    if (Read.Error().Message.empty()) std::abort();
    return 0;
  }
  for (const FAssetData& Asset : Read->Assets)
    if (!FPackageName::IsValidLongPackageName(Asset.PackageName.ToString()) || Asset.AssetClass.IsNone()) std::abort();
  const kelvo::TExpected<FAssetRegistryState> Again = FAssetRegistryState::Deserialize(Read->Serialize());
  if (!Again || Again->Assets.size() != Read->Assets.size()) std::abort();
  for (std::size_t I = 0; I < Read->Assets.size(); ++I)
    if (!(Again->Assets[I].ObjectPath == Read->Assets[I].ObjectPath) ||
        Again->Assets[I].AssetClass != Read->Assets[I].AssetClass)
      std::abort();
  (void)Read->IsUnderRoot("/Forest/");
  return 0;
}
