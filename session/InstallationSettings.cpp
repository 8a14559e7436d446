/*
 * Builds the installation settings record by asking several sources in turn for each setting. The
 * settings file is read and parsed once per load; its object and a flag telling whether only its
 * owner can access it are then handed to the lookups. Plain text settings take the first source
 * that answers, secrets also need the flag before the file counts, and numbers are checked before
 * they are accepted. A setting that no source gives ends up empty, unset or at its default.
 */
#include "session/InstallationSettings.h"

#include <cmath>
#include <cstdlib>

#include <sys/stat.h>

#include "engine/core/FileHelper.h"
#include "engine/core/Log.h"
#include "engine/json/JsonValue.h"

namespace {

// A settings file holds a handful of short strings.
constexpr int64 kMaxSettingsFileBytes = 64 * 1024;

// A variable set to an empty string counts as unset, so it cannot be used to blank out a value
// from the file.
TOptional<FString> FromEnvironment(const char* Name) {
  const char* Value = std::getenv(Name);
  if (!Value || !*Value) return {};
  return FString(Value);
}

// The file's string members; nothing when there is no file or it is not a JSON object.
TSharedPtr<FJsonObject> ReadSettingsFile(bool& bOutPrivate) {
  // Set before the first return, so the caller never sees a stale flag when no file is named.
  bOutPrivate = false;
  const TOptional<FString> Path = FromEnvironment(FInstallationSettings::SettingsFileVariable);
  if (!Path) return nullptr;
  struct stat St {};
  // The mask 077 covers every group and other permission bit: 0600 leaves 0 and passes, 0640
  // leaves 040 and does not. A failed stat also leaves the flag false.
  bOutPrivate = ::stat(Path->c_str(), &St) == 0 && (St.st_mode & 077) == 0;
  FString Text;
  if (!FFileHelper::LoadFileToString(Text, *Path, kMaxSettingsFileBytes)) {
    KELVO_LOG(LogKelvo, Warning, "Installation settings %s could not be read", Path->c_str());
    return nullptr;
  }
  TSharedPtr<FJsonObject> Json = kelvo::json::ParseObject(Text);
  // The warning gives the path only, since the text may hold secrets.
  if (!Json) KELVO_LOG(LogKelvo, Warning, "Installation settings %s are not a JSON object", Path->c_str());
  return Json;
}

TOptional<FString> Lookup(const char* Variable, const FJsonObject* File, const FString& Key) {
  if (TOptional<FString> Value = FromEnvironment(Variable)) return Value;
  const TSharedPtr<FJsonValue> Member = File ? File->TryGetField(Key) : nullptr;
  // A member of another type, such as the number 5, counts as absent. An empty string in the file
  // does count as a value, unlike an empty variable.
  if (!Member || Member->Type != EJson::String) return {};
  return Member->AsString();
}

// A secret in a file that others may read is not used: it may have leaked.
FString LookupSecret(const char* Variable, const FJsonObject* File, bool bPrivateFile, const FString& Key) {
  const bool bFileHasSecret = File && File->TryGetField(Key);
  // Warns only when the refusal matters: with the variable set, the file's copy would not be used
  // anyway. The key is logged, never the value.
  if (bFileHasSecret && !bPrivateFile && !FromEnvironment(Variable))
    KELVO_LOG(LogKelvo, Warning, "The %s in the installation settings is ignored: the file must have mode 0600",
              Key.c_str());
  // Passing null hides the file for this one lookup; its other settings still count.
  return Lookup(Variable, bPrivateFile ? File : nullptr, Key).value_or("");
}

// A positive number from the variable or the file's member (text or number); else the default.
double PositiveNumber(const char* Variable, const FJsonObject* File, const char* Key, double Default) {
  FString Text;
  // The variable wins even when its text is malformed: "abc" there gives the default, not the
  // file's member.
  if (TOptional<FString> Value = FromEnvironment(Variable)) {
    Text = std::move(*Value);
  } else if (const TSharedPtr<FJsonValue> Member = File ? File->TryGetField(Key) : nullptr) {
    // Numbers become text so that one check below serves both forms. 17 significant digits bring a
    // double back unchanged.
    if (Member->Type == EJson::Number)
      Text = kelvo::str::Printf("%.17g", Member->AsNumber());
    else if (Member->Type == EJson::String)
      Text = Member->AsString();
  }
  if (Text.empty()) return Default;
  char* End = nullptr;
  const double Number = std::strtod(Text.c_str(), &End);
  // The whole text must be used up, so "90s" is refused at the "s". Writing !(Number > 0) refuses
  // NaN along with zero and negatives, and "1e999" fails as infinite.
  if (End == Text.c_str() || *End != '\0' || !(Number > 0) || !std::isfinite(Number)) {
    KELVO_LOG(LogKelvo, Warning, "%s is not a positive number; %g is used", Key, Default);
    return Default;
  }
  return Number;
}

}  // namespace

FInstallationSettings FInstallationSettings::Load() {
  bool bPrivateFile = false;
  const TSharedPtr<FJsonObject> File = ReadSettingsFile(bPrivateFile);
  FInstallationSettings Settings;
  Settings.PassPhrase = Lookup(PassPhraseVariable, File.get(), "PassPhrase");
  // Assigned only when found, so that the shipped value from the field's initialiser survives;
  // value_or("") would erase it. The two regions below work the same way.
  if (TOptional<FString> Company = Lookup(AllPacksCompanyVariable, File.get(), "AllPacksCompany"))
    Settings.AllPacksCompany = std::move(*Company);
  Settings.AccountApiBaseUrl = Lookup(AccountApiBaseUrlVariable, File.get(), "AccountApiBaseUrl").value_or("");
  Settings.HttpCaFile = Lookup(HttpCaFileVariable, File.get(), "HttpCaFile").value_or("");
  Settings.AccountRequestTimeoutSeconds = PositiveNumber(AccountRequestTimeoutVariable, File.get(),
                                                         "AccountRequestTimeout", DefaultAccountRequestTimeoutSeconds);
  Settings.StorageTransferTimeoutSeconds = PositiveNumber(
      StorageTransferTimeoutVariable, File.get(), "StorageTransferTimeout", DefaultStorageTransferTimeoutSeconds);
  Settings.StorageFloorBytesPerSecond =
      PositiveNumber(StorageFloorRateVariable, File.get(), "StorageFloorRate", DefaultStorageFloorBytesPerSecond);
  Settings.StorageUserDataBucket =
      Lookup(StorageUserDataBucketVariable, File.get(), "StorageUserDataBucket").value_or("");
  if (TOptional<FString> Region = Lookup(StorageUserDataRegionVariable, File.get(), "StorageUserDataRegion"))
    Settings.StorageUserDataRegion = std::move(*Region);
  Settings.StorageContentBucket = Lookup(StorageContentBucketVariable, File.get(), "StorageContentBucket").value_or("");
  if (TOptional<FString> Region = Lookup(StorageContentRegionVariable, File.get(), "StorageContentRegion"))
    Settings.StorageContentRegion = std::move(*Region);
  Settings.StorageAccessKeyId = Lookup(StorageAccessKeyIdVariable, File.get(), "StorageAccessKeyId").value_or("");
  Settings.StorageEndpoint = Lookup(StorageEndpointVariable, File.get(), "StorageEndpoint").value_or("");
  Settings.StorageSecretAccessKey =
      LookupSecret(StorageSecretAccessKeyVariable, File.get(), bPrivateFile, "StorageSecretAccessKey");
  Settings.RenderServiceBaseUrl = Lookup(RenderServiceBaseUrlVariable, File.get(), "RenderServiceBaseUrl").value_or("");
  Settings.RenderServiceKey = LookupSecret(RenderServiceKeyVariable, File.get(), bPrivateFile, "RenderServiceKey");
  Settings.RenderNodeUser = Lookup(RenderNodeUserVariable, File.get(), "RenderNodeUser").value_or("");
  Settings.RenderNodePassword =
      LookupSecret(RenderNodePasswordVariable, File.get(), bPrivateFile, "RenderNodePassword");
  return Settings;
}
