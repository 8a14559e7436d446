#include "engine/framework/AssetRegistryState.h"

#include "engine/framework/PackageName.h"
#include "engine/json/JsonValue.h"

namespace {

using kelvo::EErrorCode;
using kelvo::Unexpected;

constexpr std::size_t kMaxClassText = 512;

bool IsCleanText(const FString& Text) {
  for (const char C : Text)
    if (static_cast<unsigned char>(C) < 0x20) return false;
  return true;
}

// The engine's values convert between kinds; a registry file is ours and is read as written.
bool GetString(const FJsonObject& Object, const char* Key, FString& Out) {
  const TSharedPtr<FJsonValue> Value = Object.TryGetField(Key);
  return Value && Value->Type == EJson::String && Value->TryGetString(Out);
}

bool GetNumber(const FJsonObject& Object, const char* Key, double& Out) {
  const TSharedPtr<FJsonValue> Value = Object.TryGetField(Key);
  return Value && Value->Type == EJson::Number && Value->TryGetNumber(Out);
}

}  // namespace

kelvo::TExpected<FAssetRegistryState> FAssetRegistryState::Deserialize(std::string_view Bytes) {
  if (Bytes.size() > MaxBytes) return Unexpected(EErrorCode::TooLarge, "asset registry file too large");
  const TSharedPtr<FJsonObject> Root = kelvo::json::ParseObject(Bytes);
  if (!Root) return Unexpected(EErrorCode::Malformed, "asset registry file is not a JSON object");
  double FileVersion = 0;
  if (!GetNumber(*Root, "AssetRegistryVersion", FileVersion) || FileVersion != Version)
    return Unexpected(EErrorCode::Malformed, "asset registry file of an unknown version");
  const std::vector<TSharedPtr<FJsonValue>>* Entries = nullptr;
  if (!Root->TryGetArrayField("Assets", Entries))
    return Unexpected(EErrorCode::Malformed, "asset registry file without \"Assets\"");
  FAssetRegistryState State;
  State.Assets.reserve(Entries->size());
  for (std::size_t Index = 0; Index < Entries->size(); ++Index) {
    const TSharedPtr<FJsonObject>* Entry = nullptr;
    FString ObjectPath;
    FString ClassText;
    const FString Where = "asset registry entry " + std::to_string(Index);
    if (!(*Entries)[Index] || !(*Entries)[Index]->TryGetObject(Entry) || !*Entry ||
        !GetString(**Entry, "ObjectPath", ObjectPath) || !GetString(**Entry, "Class", ClassText))
      return Unexpected(EErrorCode::Malformed, Where + " lacks \"ObjectPath\" or \"Class\"");
    const std::size_t Dot = ObjectPath.find('.');
    if (Dot == FString::npos || ObjectPath.find('.', Dot + 1) != FString::npos || !IsCleanText(ObjectPath))
      return Unexpected(EErrorCode::Malformed, Where + " has a malformed object path");
    const FString PackageName = ObjectPath.substr(0, Dot);
    const FString AssetName = ObjectPath.substr(Dot + 1);
    // The object of an asset file is named after its package.
    if (!FPackageName::IsValidLongPackageName(PackageName) ||
        AssetName != PackageName.substr(PackageName.rfind('/') + 1))
      return Unexpected(EErrorCode::Malformed, Where + " has a malformed object path");
    if (FName(ClassText).IsNone() || ClassText.size() > kMaxClassText || !IsCleanText(ClassText))
      return Unexpected(EErrorCode::Malformed, Where + " has a malformed class");
    FAssetData Data;
    Data.ObjectPath = FSoftObjectPath(ObjectPath);
    Data.PackageName = FName(PackageName);
    Data.AssetName = FName(AssetName);
    Data.AssetClass = FName(ClassText);
    State.Assets.push_back(std::move(Data));
  }
  return State;
}

FString FAssetRegistryState::Serialize() const {
  FJsonObject Root;
  Root.SetNumberField("AssetRegistryVersion", Version);
  std::vector<TSharedPtr<FJsonValue>> Entries;
  for (const FAssetData& Asset : Assets) {
    auto Entry = std::make_shared<FJsonObject>();
    Entry->SetStringField("ObjectPath", Asset.ObjectPath.ToString());
    Entry->SetStringField("Class", Asset.AssetClass.ToString());
    Entries.push_back(std::make_shared<FJsonValueObject>(std::move(Entry)));
  }
  Root.SetArrayField("Assets", std::move(Entries));
  return kelvo::json::WritePretty(Root);
}

bool FAssetRegistryState::IsUnderRoot(const FString& RootPath) const {
  for (const FAssetData& Asset : Assets)
    if (!kelvo::str::StartsWithIgnoreCase(Asset.PackageName.ToString(), RootPath)) return false;
  return true;
}
