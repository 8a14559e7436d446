#pragma once
// The application's player controller: the screen state machine (log-in,
// main HUD, fatal error box) with the input mode of each screen, the display
// colour transform and UI scale from the KELVO console variables, material
// picking, the HUD hidden while render jobs run, and clean-up of the cloud
// job packages when play ends.

#include <vector>

#include "engine/core/Math.h"
#include "engine/delegates/Delegates.h"
#include "engine/framework/OpenColorIO.h"
#include "engine/framework/PlayerController.h"
#include "engine/object/WeakObjectPtr.h"

class UKelvoSubsystem;
class UMaterialInstanceDynamic;
class UUserWidget;

class AKelvoPC : public APlayerController {
  KELVO_CLASS(AKelvoPC, APlayerController)

 public:
  static void RegisterFunctions(UClass& Class);

  void AddRemoveLogInScreen(bool bAdd);
  void AddRemoveKelvoHUD(bool bAdd);
  void AddRemoveFatalErrorBox(bool bAdd);
  void GoToLogIn();
  void GoToMainHUD();
  void GoToFatalErrorBox();
  FString GetFatalErrorMessage() const { return FatalErrorMessage; }

  bool GetHitResultUnderScreenPositionCustom(const FVector2D InScreenPos, FHitResult& OutHitResult) const;
  UMaterialInstanceDynamic* GetMaterialUnderScreenPosition(const FVector2D InScreenPos) const;
  UMaterialInstanceDynamic* TraceForMaterial(const FTransform& InTraceStartTrans) const;
  void UpdateColorSpace(const FOpenColorIODisplayConfiguration& NewConfiguration);
  void SetCameraPresetValues(const std::vector<float>& InValues, bool bSmartOrigin, bool bImmediate, bool bAutoFocus);
  void DeleteCompleteCloudJobFiles(FString InZipLocation);

  // The display configuration "KELVO.ColorSpace" = Value stands for.
  static FOpenColorIODisplayConfiguration MakeDisplayConfiguration(int32 Value, UOpenColorIOConfiguration* Config);

  // Content events.
  static constexpr const char* EmptyViewportWidgetsEvent = "EmptyViewportWidgets";
  static constexpr const char* GetCurrentCameraSettingsEvent = "GetCurrentCameraSettings";
  static constexpr const char* NewColorPickerEvent = "NewColorPicker";

  void ReceivedPlayer() override;
  void BeginPlay() override;
  void EndPlay(EEndPlayReason EndPlayReason) override;
  void SetCinematicMode(bool bInCinematicMode, bool bHidePlayer, bool bAffectsHUD, bool bAffectsMovement,
                        bool bAffectsTurning) override;
  using APlayerController::SetCinematicMode;

  // The screens in their slots: a log-in widget is an IKelvoLogInScreen, a
  // HUD an IKelvoHudScreen.
  UUserWidget* GetLogInWidget() const { return KelvoLogIn.Get(); }
  UUserWidget* GetHudWidget() const { return KelvoHUD.Get(); }
  UUserWidget* GetFatalErrorWidget() const { return FatalErrorRemover.Get(); }

  // Edited on the content's class defaults.
  FString FatalErrorMessage;
  UClass* KelvoLogInClass = nullptr;
  UClass* KelvoHudClass = nullptr;
  UClass* FatalErrorRemoverClass = nullptr;
  UOpenColorIOConfiguration* ColorConfigACES = nullptr;

 protected:
  void OnUserSignIn(bool bSignIn);
  void RenderJobsStartFinish(bool bStart);
  void SetUIInputMode();
  void SetDefaultGameInputMode();

 private:
  UKelvoSubsystem* GetHub() const;
  void FireEmptyViewportWidgets() { CallFunctionByName<void()>(EmptyViewportWidgetsEvent); }
  UMaterialInstanceDynamic* MaterialOfHit(const FHitResult& Hit) const;
  void ApplyColorSpace();
  void ApplyUIScale();

  TWeakObjectPtr<UUserWidget> KelvoLogIn;
  TWeakObjectPtr<UUserWidget> KelvoHUD;
  TWeakObjectPtr<UUserWidget> FatalErrorRemover;
  // Console-variable callbacks to remove when play ends.
  uint64 ColorSpaceCallback = 0;
  uint64 UIScaleCallback = 0;
  FDelegateHandle SignInHandle;
  FDelegateHandle RenderJobsHandle;
};
