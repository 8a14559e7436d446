#include "session/InstallationSettings.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/FileHelper.h"
#include "engine/core/Log.h"
#include "engine/json/JsonValue.h"

namespace {

// A settings file holds a handful of short strings.
constexpr int64 kMaxSettingsFileBytes = 64 * 1024;

TOptional<FString> FromEnvironment(const char* Name) {
  const char* Value = std::getenv(Name);
  if (!Value || !*Value) return {};
  return FString(Value);
}

// The file's string members; nothing when there is no file or it is not a JSON object.
TSharedPtr<FJsonObject> ReadSettingsFile() {
  const TOptional<FString> Path = FromEnvironment(FInstallationSettings::SettingsFileVariable);
  if (!Path) return nullptr;
  FString Text;
  if (!FFileHelper::LoadFileToString(Text, *Path, kMaxSettingsFileBytes)) {
    KELVO_LOG(LogKelvo, Warning, "Installation settings %s could not be read", Path->c_str());
    return nullptr;
  }
  TSharedPtr<FJsonObject> Json = kelvo::json::ParseObject(Text);
  if (!Json) KELVO_LOG(LogKelvo, Warning, "Installation settings %s are not a JSON object", Path->c_str());
  return Json;
}

TOptional<FString> Lookup(const char* Variable, const FJsonObject* File, const FString& Key) {
  if (TOptional<FString> Value = FromEnvironment(Variable)) return Value;
  const TSharedPtr<FJsonValue> Member = File ? File->TryGetField(Key) : nullptr;
  if (!Member || Member->Type != EJson::String) return {};
  return Member->AsString();
}

// A positive number of seconds from the variable or the file's member (text or number); else the default.
double AccountRequestTimeout(const FJsonObject* File) {
  FString Text;
  if (TOptional<FString> Value = FromEnvironment(FInstallationSettings::AccountRequestTimeoutVariable)) {
    Text = std::move(*Value);
  } else if (const TSharedPtr<FJsonValue> Member = File ? File->TryGetField("AccountRequestTimeout") : nullptr) {
    if (Member->Type == EJson::Number) Text = kelvo::str::Printf("%.17g", Member->AsNumber());
    else if (Member->Type == EJson::String) Text = Member->AsString();
  }
  if (Text.empty()) return FInstallationSettings::DefaultAccountRequestTimeoutSeconds;
  char* End = nullptr;
  const double Seconds = std::strtod(Text.c_str(), &End);
  if (End == Text.c_str() || *End != '\0' || !(Seconds > 0) || !std::isfinite(Seconds)) {
    KELVO_LOG(LogKelvo, Warning, "AccountRequestTimeout is not a positive number of seconds; %g s is used",
              FInstallationSettings::DefaultAccountRequestTimeoutSeconds);
    return FInstallationSettings::DefaultAccountRequestTimeoutSeconds;
  }
  return Seconds;
}

}  // namespace

FInstallationSettings FInstallationSettings::Load() {
  const TSharedPtr<FJsonObject> File = ReadSettingsFile();
  FInstallationSettings Settings;
  Settings.PassPhrase = Lookup(PassPhraseVariable, File.get(), "PassPhrase");
  if (TOptional<FString> Company = Lookup(AllPacksCompanyVariable, File.get(), "AllPacksCompany"))
    Settings.AllPacksCompany = std::move(*Company);
  Settings.AccountApiBaseUrl = Lookup(AccountApiBaseUrlVariable, File.get(), "AccountApiBaseUrl").value_or("");
  Settings.HttpCaFile = Lookup(HttpCaFileVariable, File.get(), "HttpCaFile").value_or("");
  Settings.AccountRequestTimeoutSeconds = AccountRequestTimeout(File.get());
  return Settings;
}
