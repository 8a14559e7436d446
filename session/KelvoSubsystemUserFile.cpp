// The hub's local user file: the remembered user name, the protected password
// and the last imported model.

#include <sys/stat.h>

#include "engine/core/FileHelper.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "session/KelvoSubsystem.h"
#include "session/PasswordProtection.h"
#include "session/Serializer.h"

namespace {

// It holds the protected password: nobody but the user reads it.
constexpr uint32 LocalUserFileMode = 0600;

// Whether the user's file already holds this text, readable by the user alone.
// Writing it again would change nothing, yet every write waits for the disk
// twice (the new file and its folder) so that the replace survives a crash.
bool HoldsAlready(const FString& Path, const FString& Text) {
  struct stat Status {};
  if (::lstat(Path.c_str(), &Status) != 0 || !S_ISREG(Status.st_mode) || (Status.st_mode & 07777) != LocalUserFileMode)
    return false;
  FString OnDisk;
  return FFileHelper::LoadFileToString(OnDisk, Path) && OnDisk == Text;
}

}  // namespace

void UKelvoSubsystem::RegisterUserFileFunctions(UClass& Class) {
  Class.AddMemberFunction("SaveGame", &UKelvoSubsystem::SaveGame);
  // Encrypt and Decrypt use no hub state, so these wrappers ignore the object they are called on.
  Class.AddFunction<FString(UObject*, FString, FString)>("Encrypt", [](UObject*, FString InputString, FString Key) {
    return Encrypt(std::move(InputString), std::move(Key));
  });
  Class.AddFunction<FString(UObject*, FString, FString)>("Decrypt", [](UObject*, FString InputString, FString Key) {
    return Decrypt(std::move(InputString), std::move(Key));
  });
}

FString UKelvoSubsystem::GetLocalUserFilePath() {
  // The format puts no separator after the saved folder, so it relies on ProjectSavedDir ending in
  // one.
  return kelvo::str::Printf("%sSaveGames/%s.json", FPaths::ProjectSavedDir().c_str(), "Settings");
}

const FInstallationSettings& UKelvoSubsystem::GetInstallationSettings() {
  // Loaded once and kept, so later callers share one copy and the warning below is logged at most
  // once per hub.
  if (!InstallationSettings) {
    InstallationSettings = FInstallationSettings::Load();
    // An empty pass phrase would protect nothing.
    if (InstallationSettings->PassPhrase && InstallationSettings->PassPhrase->empty())
      InstallationSettings->PassPhrase.reset();
    // An empty phrase has become an unset one by now, so callers need only test whether it is
    // there.
    if (!InstallationSettings->PassPhrase)
      KELVO_LOG(LogKelvo, Warning, "The installation has no pass phrase (%s or %s): the password is not remembered",
                FInstallationSettings::PassPhraseVariable, FInstallationSettings::SettingsFileVariable);
  }
  return *InstallationSettings;
}

void UKelvoSubsystem::ReadLocalUserFile() {
  USerializer* Serializer = NewObject<USerializer>(this);
  if (Serializer->LoadFromFile(GetLocalUserFilePath())) {
    if (FString UserName; Serializer->ReadString("UserName", UserName)) {
      SignInState.SetRememberUser(true);
      FString Password;
      FString Protected;
      const TOptional<FString>& PassPhrase = GetInstallationSettings().PassPhrase;
      if (Serializer->ReadString("Password", Protected)) {
        StoredUserFileIdentity = FStoredUserFileIdentity{UserName, Protected};
        if (PassPhrase) Password = Decrypt(Protected, *PassPhrase);
      }
      SignInState.EnterCredentials(std::move(UserName), std::move(Password));
    }
    Serializer->ReadString("LastImportedFileName", LastFileName);
  }
  Serializer->MarkAsGarbage();
}

void UKelvoSubsystem::SaveGame() {
  if (!RunMode.WritesLocalUserFile()) return;
  USerializer* Serializer = NewObject<USerializer>(this);
  if (SignInState.RemembersUser()) {
    const FString& UserName = SignInState.GetUserName();
    const FString& Password = SignInState.GetPassword();
    const TOptional<FString>& PassPhrase = GetInstallationSettings().PassPhrase;
    // A password this run could not read (no pass phrase, or another one) is
    // not this run's to drop: the remembered one stays for a run that has it.
    const bool bKeepStored =
        StoredUserFileIdentity && (!PassPhrase || (Password.empty() && UserName == StoredUserFileIdentity->UserName));
    if (bKeepStored) {
      Serializer->WriteString("UserName", StoredUserFileIdentity->UserName);
      Serializer->WriteString("Password", StoredUserFileIdentity->ProtectedPassword);
    } else {
      Serializer->WriteString("UserName", UserName);
      if (PassPhrase) Serializer->WriteString("Password", Encrypt(Password, *PassPhrase));
    }
  }
  Serializer->WriteString("LastImportedFileName", LastFileName);
  const FString Path = GetLocalUserFilePath();
  const FString Text = Serializer->ToString();
  if (!HoldsAlready(Path, Text) &&
      !FFileHelper::SaveStringToFile(Text, Path, EEncodingOptions::AutoDetect, EFileWrite::None, LocalUserFileMode))
    KELVO_LOG(LogKelvo, Warning, "Could not write the local user file %s", Path.c_str());
  Serializer->MarkAsGarbage();
}

FString UKelvoSubsystem::Encrypt(FString InputString, FString Key) {
  return kelvo::password::Encrypt(InputString, Key);
}

FString UKelvoSubsystem::Decrypt(FString InputString, FString Key) {
  return kelvo::password::Decrypt(InputString, Key);
}
