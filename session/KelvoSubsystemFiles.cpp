// The hub's file and folder utilities, high-resolution screenshots and time
// codes, for the content.

#include "desktop/KDesktopPlatformModule.h"
#include "engine/core/ConfigCache.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/Viewport.h"
#include "session/KelvoModule.h"
#include "session/KelvoSubsystem.h"
#include "session/services/KelvoRenderRunner.h"
#include "session/utilities/KelvoFileUtilities.h"
#include "session/utilities/KelvoHighResScreenshot.h"
#include "session/utilities/KelvoTimeCode.h"

// Makes the file, folder, screenshot and time-code functions callable by name and forwards each
// call to the helpers in kelvo::files, kelvo::screenshots and kelvo::timecode.
// RegisterFileFunctions runs first and ties each text name to a method; later calls arrive through
// those names. The wrappers add what the helpers need from the running program, such as the
// desktop services and the user settings ini. TakeHighResScreenShot is the one that also changes
// hub state: it raises usage counters that the account profile stores.
void UKelvoSubsystem::RegisterFileFunctions(UClass& Class) {
  Class.AddMemberFunction("OpenTexture", &UKelvoSubsystem::OpenTexture);
  Class.AddMemberFunction("OpenHDR", &UKelvoSubsystem::OpenHDR);
  // GetSaveFileName is called without a hub object, so the lambda takes the UObject* that comes
  // with the call and drops it. The last parameter stays a reference so that the chosen name gets
  // back to the caller.
  Class.AddFunction<bool(UObject*, FString, FString, FString, FString, FString&)>(
      "GetSaveFileName",
      [](UObject*, FString Title, FString FileTypes, FString ConfigKey, FString DefaultFile, FString& FileName) {
        return GetSaveFileName(std::move(Title), std::move(FileTypes), std::move(ConfigKey), std::move(DefaultFile),
                               FileName);
      });
  Class.AddFunction<void(UObject*, FString)>("ExploreFolder",
                                             [](UObject*, FString FilePath) { ExploreFolder(std::move(FilePath)); });
  Class.AddMemberFunction("OpenFileInDefaultExternalApplication",
                          &UKelvoSubsystem::OpenFileInDefaultExternalApplication);
  Class.AddMemberFunction("TakeHighResScreenShot", &UKelvoSubsystem::TakeHighResScreenShot);
  Class.AddFunction<FString(UObject*, float, int32)>(
      "SecondsToSMPTE", [](UObject*, float Seconds, int32 FrameRate) { return SecondsToSMPTE(Seconds, FrameRate); });
  Class.AddFunction<float(UObject*, FString, int32)>("SMPTEToSeconds", [](UObject*, FString SMPTE, int32 FrameRate) {
    return SMPTEToSeconds(std::move(SMPTE), FrameRate);
  });
}

UTextureCube* UKelvoSubsystem::OpenHDR(FString FileName) {
  return kelvo::files::OpenHDR(KDesktopPlatformModule::GetDesktopServices(), FileName);
}

bool UKelvoSubsystem::GetSaveFileName(FString Title, FString FileTypes, FString ConfigKey, FString DefaultFile,
                                      FString& FileName) {
  return kelvo::files::GetSaveFileName(KDesktopPlatformModule::GetDesktopServices(), Title, FileTypes, ConfigKey,
                                       DefaultFile, FileName, GGameUserSettingsIni());
}

void UKelvoSubsystem::ExploreFolder(FString FilePath) { kelvo::files::ExploreFolder(FilePath); }

void UKelvoSubsystem::OpenFileInDefaultExternalApplication(FString FileName, FString Parms) {
  kelvo::files::OpenFileInDefaultExternalApplication(FileName, Parms);
}

void UKelvoSubsystem::TakeHighResScreenShot(int32 ResX, int32 ResY, float ResMultiplier, bool bUseCustomDepth,
                                            FString FileName) {
  const UGameEngine* Engine = GEngine();
  UGameViewportClient* Client = Engine ? Engine->GameViewport : nullptr;
  const FKelvoModule* Module = FKelvoModule::Get();
  const IKelvoRenderRunner* Runner = Module ? Module->GetRenderRunner() : nullptr;
  if (!::IsValid(Client) || !Runner || !Runner->IsApplicationViewportClient(Client)) return;
  FViewport* Viewport = Client->GetGameViewport();
  if (!Viewport) return;
  if (!kelvo::screenshots::RequestHighResScreenShot(*Viewport, KDesktopPlatformModule::GetDesktopServices(), ResX, ResY,
                                                    ResMultiplier, bUseCustomDepth, std::move(FileName),
                                                    GGameUserSettingsIni()))
    return;
  JobBook.CountScreenshot();
}

FString UKelvoSubsystem::SecondsToSMPTE(float Seconds, int32 FrameRate) {
  return kelvo::timecode::SecondsToSMPTE(Seconds, FrameRate);
}

// The rate must match the one the text was made with: 12 frames are 0.5 seconds at 24 frames per
// second but 0.4 at 30.
float UKelvoSubsystem::SMPTEToSeconds(FString SMPTE, int32 FrameRate) {
  return kelvo::timecode::SMPTEToSeconds(SMPTE, FrameRate);
}
