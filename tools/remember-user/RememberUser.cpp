// Writes the local user file for one user, as a sign-in with "remember me"
// does, so that an unattended run can sign in with it (the demo and the
// end-to-end test use it). The password is read from standard input, never
// from the arguments, so that it does not show in the process list.
//
//   echo "$PASSWORD" | kelvo-remember-user <user name>
//
// The saved folder (KELVO_SAVED_DIR) and the pass phrase come from the
// environment and installation settings as for kelvo itself.

#include <cstdio>
#include <iostream>
#include <string>

#include "engine/framework/EngineLoop.h"
#include "engine/framework/GameInstance.h"
#include "session/KelvoGameInstance.h"
#include "session/InstallationSettings.h"
#include "session/KelvoGameModeBase.h"
#include "session/KelvoModule.h"
#include "session/KelvoSubsystem.h"

namespace {

constexpr const char* kUsage =
    "Usage: kelvo-remember-user <user name>\n"
    "\n"
    "Reads the password from standard input and remembers user and password in the\n"
    "local user file, protected with the installation's pass phrase (KELVO_PASS_PHRASE\n"
    "or the installation settings), so that an unattended kelvo run can sign in.\n"
    "\n"
    "  echo \"$PASSWORD\" | kelvo-remember-user ada@example.test\n";

bool IsHelp(const std::string& Argument) {
  return Argument == "--help" || Argument == "-help" || Argument == "-h" || Argument == "-?";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && IsHelp(argv[1])) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 2 || std::string(argv[1]).empty()) {
    std::fprintf(stderr, "usage: kelvo-remember-user <user name>  (password on standard input; --help for more)\n");
    return 2;
  }
  // Without it the password could not be protected, and nothing would be remembered.
  if (const TOptional<FString> PassPhrase = FInstallationSettings::Load().PassPhrase;
      !PassPhrase || PassPhrase->empty()) {
    std::fprintf(stderr, "kelvo-remember-user: this installation has no pass phrase (%s or %s): nothing remembered\n",
                 FInstallationSettings::PassPhraseVariable, FInstallationSettings::SettingsFileVariable);
    return 1;
  }
  std::string Password;
  std::getline(std::cin, Password);
  if (Password.empty()) {
    std::fprintf(stderr, "kelvo-remember-user: no password on standard input\n");
    return 2;
  }
  KelvoRegisterModule_FKelvoModule();
  FEngineLoop Loop;
  Loop.PreInit("");
  FEngineLoopConfig Config;
  Config.GameInstanceClass = UKelvoGameInstance::StaticClass();
  Config.GameModeClass = AKelvoGameModeBase::StaticClass();
  Config.Modules = {"KELVO"};
  FString Error;
  if (!Loop.Init(Config, &Error)) {
    std::fprintf(stderr, "kelvo-remember-user: could not start: %s\n", Error.c_str());
    Loop.Exit();
    return 1;
  }
  UKelvoSubsystem* Hub = Loop.GetGameInstance()->GetSubsystem<UKelvoSubsystem>();
  Hub->EnterCredentials(argv[1], Password);
  Hub->SetRememberUser(true);
  Hub->SaveGame();
  std::printf("%s\n", UKelvoSubsystem::GetLocalUserFilePath().c_str());
  Loop.Exit();
  return 0;
}
