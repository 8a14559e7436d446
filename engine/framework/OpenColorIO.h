#pragma once
// The colour-management plug-in's types: a configuration asset, colour spaces
// in it, and the display transform each viewport applies. Headless here: the
// display manager only keeps what is set, for the renderer and tests to read.

#include <vector>

#include "engine/core/String.h"
#include "engine/core/Types.h"
#include "engine/framework/JsonAsset.h"
#include "engine/object/WeakObjectPtr.h"

class UGameViewportClient;

// Asset JSON: {"Class": "OpenColorIOConfiguration", "ColorSpaces": ["Utility - Linear - sRGB", ...]}
class UOpenColorIOConfiguration : public UObject, public IJsonAsset {
  KELVO_CLASS(UOpenColorIOConfiguration, UObject)

 public:
  bool LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) override;
  std::vector<FString> DesiredColorSpaces;
};

struct FOpenColorIOColorSpace {
  FString ColorSpaceName;
  int32 ColorSpaceIndex = -1;
  FString FamilyName;
  bool operator==(const FOpenColorIOColorSpace&) const = default;
};

struct FOpenColorIOColorConversionSettings {
  UOpenColorIOConfiguration* ConfigurationSource = nullptr;
  FOpenColorIOColorSpace SourceColorSpace;
  FOpenColorIOColorSpace DestinationColorSpace;
  bool operator==(const FOpenColorIOColorConversionSettings&) const = default;
};

struct FOpenColorIODisplayConfiguration {
  bool bIsEnabled = false;
  FOpenColorIOColorConversionSettings ColorConfiguration;
  bool operator==(const FOpenColorIODisplayConfiguration&) const = default;
};

// One display configuration per viewport client.
class FOpenColorIODisplayManager {
 public:
  static FOpenColorIODisplayManager& Get();

  FOpenColorIODisplayConfiguration& FindOrAddDisplayConfiguration(const UGameViewportClient* Client);
  const FOpenColorIODisplayConfiguration* GetDisplayConfiguration(const UGameViewportClient* Client) const;
  bool RemoveDisplayConfiguration(const UGameViewportClient* Client);

 private:
  struct FEntry {
    TWeakObjectPtr<UGameViewportClient> Client;
    FOpenColorIODisplayConfiguration Configuration;
  };
  std::vector<FEntry> Entries;
};
