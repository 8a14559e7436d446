#pragma once
// The content's screens, controller, pawn and game mode: the classes the
// application runs with. The log-in screen signs in with the remembered user;
// the pawn keeps the camera values it was given and places its camera by them.

#include <vector>

#include "content/ui/ModelOpenDialog.h"
#include "engine/sequencer/MovieSceneFloatPropertyTarget.h"
#include "engine/widgets/Widget.h"
#include "engine/window/WindowViewport.h"
#include "lookdev_ui/KelvoHUD.h"
#include "lookdev_ui/LogIn.h"
#include "session/KelvoGameModeBase.h"
#include "session/player/KelvoPC.h"
#include "session/player/KelvoPawn.h"

class UButton;
class UCheckBox;
class UEditableText;
enum class ETextCommit : uint8;
class UTextBlock;
class UWBP_MaterialManager;
class USettingsBase;
class UWidgetSwitcher;
class ASubjectActor;
class UKelvoSubsystem;
class UMaterialInstanceDynamic;

class UWBP_LogIn : public ULogIn {
  KELVO_CLASS(UWBP_LogIn, ULogIn)

 public:
  static void RegisterFunctions(UClass& Class);
  // Starts a sign-in when a user and a password are remembered; false otherwise.
  bool OnAutoLogin();
  // An unattended run cannot ask anybody: it says why and ends with a failure;
  // on a screen the service's message shows and the user may try again.
  void OnLogInFailed();
  // The typed user and password (content/ui/LogInScreen.cpp).
  void OnSignInClicked();
  // Enter in the password box signs in as the button does.
  void OnPasswordCommitted(const FText& Text, ETextCommit How);
  // A cloud machine's unattended run: signs in with the installation's render
  // node account, or ends the run saying that none is set up.
  bool SignInAsRenderNode();

  UEditableText* UserNameBox = nullptr;
  UEditableText* PasswordBox = nullptr;
  UCheckBox* RememberBox = nullptr;
  UButton* SignInButton = nullptr;
  UTextBlock* MessageText = nullptr;

 protected:
  void BuildWidgetTree() override;
  void BindWidgets() override;
  void NativeOnInitialized() override;
  void NativeConstruct() override;

 private:
  void ShowSignInFailure(UKelvoSubsystem& Hub);
  bool StartSignIn(UKelvoSubsystem& Hub);
  bool bSigningIn = false;
};

// The main screen (content/ui/HudScreen.cpp): the menu band over the views,
// the material list and editor at the right, the render jobs at the bottom.
class UWBP_KelvoHUD : public UKelvoHUD {
  KELVO_CLASS(UWBP_KelvoHUD, UKelvoHUD)

 public:
  static void RegisterFunctions(UClass& Class);
  void OnOpenModelClicked();
  void OnRenderStillClicked();
  void OnOneViewClicked();
  void OnFourViewsClicked();
  // The settings panel at the right: one at a time, active while shown.
  void OnMaterialsClicked();
  void OnPostProcessClicked();
  void OnTransformClicked();
  void OnStudioClicked();
  void OnSubjectChanged(ASubjectActor* Subject);
  void OnRenderJobsFinished();
  void OnSettingsChanged();
  // Called each frame: tells in the band where a screenshot (F9) went.
  void WatchScreenshot();
  // A face picked in the views: its material opens in the editor.
  bool SelectMaterial(UMaterialInstanceDynamic* Material);

  UWBP_MaterialManager* MaterialList = nullptr;
  UWidgetSwitcher* PropertySwitcher = nullptr;
  UTextBlock* StatusText = nullptr;
  UTextBlock* JobsText = nullptr;

 protected:
  void BuildWidgetTree() override;
  void BindWidgets() override;
  void NativeOnInitialized() override;
  void NativeConstruct() override;

 private:
  void ShowJobs();
  void ShowPanel(USettingsBase* Panel);
  void OpenChosenModel(const FString& FileName);
  void SetStatus(const FString& Text);
  FString LastRender;
  FString PendingScreenshot;
  // The model named by the settings that the band last said could not open.
  FString ReportedModelFile;
  // Open while the user chooses a model; the window keeps drawing meanwhile.
  kelvo::content::FModelOpenDialog ModelDialog;
};

class UWBP_FatalError : public UUserWidget {
  KELVO_CLASS(UWBP_FatalError, UUserWidget)
};

// A camera on an orbit around a target: the twelve camera values (in the
// order of ECameraCurve) place it, whether they come from a preset or from a
// level sequence's float tracks on "CurrentCameraSettings".
class ABP_KelvoPawn : public AKelvoPawn, public IMovieSceneFloatPropertyTarget {
  KELVO_CLASS(ABP_KelvoPawn, AKelvoPawn)

 public:
  ABP_KelvoPawn();
  static void RegisterFunctions(UClass& Class);

  void OnSetCameraPresetValues(const std::vector<float>& InValues, bool bSmartOrigin, bool bImmediate, bool bAutoFocus);
  bool OnGetIsAutoFocusing() const { return bAutoFocusing; }
  void OnSetPawnCinematicMode(bool bInCinematicMode) { bCinematic = bInCinematicMode; }

  // The mouse in the views (content/ui/PawnInput.cpp): orbit by degrees,
  // pan by fractions of the view, zoom by wheel notches.
  void OrbitBy(float DeltaYaw, float DeltaPitch);
  void PanBy(float Right, float Up);
  void ZoomBy(float Notches);

  // "CurrentCameraSettings.<curve>", the target's as "CurrentCameraSettings.Location.X" and so on.
  void SetMovieSceneFloatProperty(const FString& PropertyPath, float Value) override;

  // In the four-view layout the pawns of the other players show the viewport
  // client's fixed views of the subject, following it as it changes.
  void Tick(float DeltaSeconds) override;
  bool IsShowingFixedView() const noexcept { return bFixedView; }

  // In the order of ECameraCurve.
  std::vector<float> CameraValues;
  bool bAutoFocusing = false;
  bool bCinematic = false;

 private:
  void PlaceCamera();
  void FollowFixedView();
  bool bFixedView = false;
};

class ABP_KelvoPC : public AKelvoPC {
  KELVO_CLASS(ABP_KelvoPC, AKelvoPC)

 public:
  ABP_KelvoPC();
  static void RegisterFunctions(UClass& Class);
  // On a cloud machine nobody signs in by hand: an unattended run signs in
  // as the installation's render node.
  void BeginPlay() override;

  void OnEmptyViewportWidgets() {}
  std::vector<float> OnGetCurrentCameraSettings() const;
  // The content's colour chooser, starting at Color (content/ui/LookdevWidgets.cpp).
  UObject* OnNewColorPicker(const FLinearColor& Color) const;
};

namespace kelvo::content {
// The mouse over the views of a window: drags move the first player's
// camera (left orbits, middle or shift-left pans, right or the wheel zooms);
// a left click that did not drag picks the face under it.
class FViewportMouseInput {
 public:
  void Handle(UWorld& World, const kelvo::window::FViewportMouseEvent& Event);

 private:
  bool bDragged = false;
  bool bLeftPressedInView = false;
  FVector2D PressedAt{0, 0};
  int32 ViewIndex = 0;
};
}  // namespace kelvo::content

class ABP_KelvoGameMode : public AKelvoGameModeBase {
  KELVO_CLASS(ABP_KelvoGameMode, AKelvoGameModeBase)

 public:
  ABP_KelvoGameMode();
  static void RegisterFunctions(UClass& Class);
  // The main level's subject actor: placed when play begins and handed to the hub.
  void BeginPlay() override;
  // The hub's profile save: the user's profile goes to the account.
  void OnSaveSettings();
};
