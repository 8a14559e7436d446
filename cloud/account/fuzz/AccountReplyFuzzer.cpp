// Hands arbitrary bytes to the account code as the body of a reply: read as
// JSON, then taken as a sign-in reply, as the reply's error message and as
// the signed-in user's profile, in a headless engine with the KELVO module.
// No account service is set up, so nothing is sent. Built and run by
// scripts/build-fuzzers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cloud/account/KelvoLogIn.h"
#include "engine/core/Log.h"
#include "session/InstallationSettings.h"
#include "session/Serializer.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

// The reply handlers are the actions' own protected steps; these name them.
struct FLogInSteps : UKelvoLogIn {
  static constexpr auto Handle = &FLogInSteps::HandleResponse;
  static constexpr auto AddError = &FLogInSteps::AddErrorFromReply;
};

class FAccountFuzzWorld {
 public:
  FAccountFuzzWorld() {
    FLog::Get().SetMaxVerbosity(ELogVerbosity::Error);
    ::unsetenv(FInstallationSettings::AccountApiBaseUrlVariable);
    ::unsetenv(FInstallationSettings::SettingsFileVariable);
  }

  void Reply(const uint8_t* Data, std::size_t Size) {
    UKelvoSubsystem* Hub = Engine.Hub();
    if (!Hub) std::abort();
    USerializer* Reply = NewObject<USerializer>();
    if (Reply->LoadFromString(FString(reinterpret_cast<const char*>(Data), Size))) {
      UKelvoLogIn* LogIn = UKelvoLogIn::KelvoLogIn(Hub);
      (void)(LogIn->*FLogInSteps::Handle)(Reply);
      (LogIn->*FLogInSteps::AddError)(*Reply);
      LogIn->SetReadyToDestroy();
      Hub->ApplyUserProfile(*Reply);
    }
    Reply->MarkAsGarbage();
    CollectGarbage();
  }

 private:
  kelvo::test::FKelvoTestEngine Engine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  static FAccountFuzzWorld World;
  World.Reply(Data, Size);
  return 0;
}
