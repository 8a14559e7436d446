#pragma once
// UKelvoSubsystem: the hub of the application. One per game instance; it owns
// the signed-in identity, the settings levels and their composite, the render
// jobs, sessions, selection, mode and viewport layout, and declares the events
// the content binds to.

#include <memory>
#include <vector>

#include "engine/core/DateTime.h"
#include "engine/core/Map.h"
#include "engine/core/Math.h"
#include "engine/core/Timespan.h"
#include "engine/delegates/Delegates.h"
#include "engine/framework/GameInstance.h"
#include "session/InstallationSettings.h"
#include "session/KelvoDelegates.h"
#include "session/KelvoSettings.h"
#include "session/KelvoTypes.h"
#include "session/RenderJob.h"
#include "session/jobs/KelvoRenderJobBook.h"
#include "session/jobs/KelvoRenderStage.h"
#include "session/materials/KelvoMaterialLookup.h"
#include "session/materials/KelvoPackRows.h"
#include "session/materials/MaterialRow.h"
#include "session/runmode/KelvoRunMode.h"
#include "session/settings/KelvoSettingsLevels.h"
#include "session/signin/KelvoSignInState.h"
#include "session/scenes/KelvoHdrLookup.h"
#include "session/scenes/SceneRows.h"

class AActor;
class ASubjectActor;
class IKelvoCloudFolders;
class IKelvoSubject;
class ISubjectMaterials;
class ITextureOpener;
class UTexture2D;
class UTextureCube;
enum class EKelvoPresetType : std::uint8_t;
class DirectoryWatchService;
struct FDirectoryChange;
class UCameraComponent;
class UCameraPreset;
class UErrorManager;
class UKelvoAnimation;
class UKelvoLightRig;
class ULevelSequence;
class ULevelStreaming;
class UMaterialData;
class UMaterialInterface;
class UMoviePipelineMasterConfig;
class UPluginInfo;
class UWorld;
class USerializer;

// The game world, stored by the game mode when play starts and cleared when
// the hub initialises; used to reach player controller 0.
extern TWeakObjectPtr<UWorld> CachedGameWorld;

class UKelvoSubsystem : public UGameInstanceSubsystem, public IKelvoMaterialLookup, public IKelvoHdrLookup {
  KELVO_CLASS(UKelvoSubsystem, UGameInstanceSubsystem)

  friend struct FKelvoSubsystemTestAccess;
  // Declared first: the CompositedSettings and render-job aliases below bind to them.
  FKelvoRunMode RunMode;
  FKelvoSignInState SignInState;
  FKelvoSettingsLevels SettingsLevels;
  FKelvoPackRows PackRows;
  FKelvoRenderJobBook JobBook;

 public:
  UKelvoSubsystem();
  ~UKelvoSubsystem() override;

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  // The hub of the current game world's game instance; null without one.
  static UKelvoSubsystem* Get();
  // The hub of the game instance WorldContextObject's world belongs to; null
  // when the object has no world or the world no game instance.
  static UKelvoSubsystem* Get(const UObject* WorldContextObject);

  FKelvoSettings GetSettings(ESettingsLevelEnum SettingsLevel);
  bool GetShowLights() const;
  void SetShowLights(bool bShow, ESettingsLevelEnum SettingsLevel);
  void SetMode(EKelvoModeEnum NewMode);
  void SetSelectedObject(UObject* Object);
  UObject* GetSelectedObject() const { return SelectedObject.Get(); }
  void SetViewportLayout(const UObject* WorldContextObject, EViewportLayoutEnum InViewportLayout);
  EViewportLayoutEnum GetViewportLayout() const { return ViewportLayout; }
  void SignUserIn(FString InUserID);
  void SignUserOut();
  // Who is signed in, with what, and how far the sign-in has got.
  const FKelvoSignInState& GetSignIn() const { return SignInState; }
  // The log-in screen's (or a render node's) user name and password for the next sign-in.
  void EnterCredentials(FString InUserName, FString InPassword) {
    SignInState.EnterCredentials(std::move(InUserName), std::move(InPassword));
  }
  void SetRememberUser(bool bRemember) { SignInState.SetRememberUser(bRemember); }
  // The player controller's mark that the main screen was reached after sign-in.
  void MarkFullySignedIn() { SignInState.MarkFullySignedIn(); }
  static void SortNames(std::vector<FName>& NameArray);
  static FText NameToDisplayText(const FName& Name, const bool bIsBool);
  static FText GetVersionText();
  // The current subject actor; null for none, and once it has been destroyed.
  ASubjectActor* GetCurrentSubject() const;
  FString GetCurrentModelFileName() const { return GetSubjectModelFileName(); }
  // The current subject as the look-dev interface reads it; null without a live one.
  ISubjectMaterials* GetSubjectMaterials() const;
  // The image file (chosen in the open-image dialog when FileName is empty) as a
  // texture; null when none is chosen or it fails, and without asking on a cloud
  // machine or render node.
  UTexture2D* OpenTexture(FString FileName);
  void SetTextureOpener(std::shared_ptr<ITextureOpener> InOpener) { TextureOpener = std::move(InOpener); }

  // File and folder utilities, screenshots and time codes.
  // Lets the user choose an HDR file when FileName is empty; no cube texture is made (always null).
  UTextureCube* OpenHDR(FString FileName);
  // A save dialog starting in the folder last chosen under ConfigKey (the
  // documents folder without one); true with FileName the full path chosen.
  static bool GetSaveFileName(FString Title, FString FileTypes, FString ConfigKey, FString DefaultFile,
                              FString& FileName);
  // The folder in the file manager; for a file, the manager on its folder.
  static void ExploreFolder(FString FilePath);
  // The file in the desktop's program for it (xdg-open, no shell). Parms
  // cannot be passed on: xdg-open takes the file alone.
  void OpenFileInDefaultExternalApplication(FString FileName, FString Parms);
  // Asks the game viewport for a high-resolution shot, the size times
  // ResMultiplier (1 to 10), counted as a still render; the viewport client
  // writes it on the next frame. Nothing happens without the application's
  // viewport client, when no file is chosen or when the size is beyond what a
  // texture can hold.
  void TakeHighResScreenShot(int32 ResX, int32 ResY, float ResMultiplier, bool bUseCustomDepth, FString FileName);
  // "HH:MM:SS:FF" from an hour on, "MM:SS:FF" from a minute on, else "SS:FF";
  // empty for a frame rate of 0 or less.
  static FString SecondsToSMPTE(float Seconds, int32 FrameRate);
  // The seconds of a time code; 0 for a frame rate of 0 or less.
  static float SMPTEToSeconds(FString SMPTE, int32 FrameRate);
  static void RegisterFileFunctions(UClass& Class);
  FName GetCurrentSceneRowName() const { return CurrentSceneRowName; }
  // How this process runs; decided by the hub at start-up and sign-in.
  const FKelvoRunMode& GetRunMode() const { return RunMode; }
  // The content's questions about the run mode, by name.
  bool IsAutomatedRendering() const { return RunMode.IsAutomated(); }
  bool HasAutomatedRenderingStarted() const { return bAutomatedRenderingStarted; }
  bool IsRunningCloudMachine() const { return RunMode.IsCloudMachine(); }
  bool IsAutoLoginAllowed() const { return RunMode.AllowsAutoLogin(); }
  // The player controller's start of the unattended jobs.
  void MarkAutomatedRenderingStarted() { bAutomatedRenderingStarted = true; }
  static bool IsRayTracingEnabled();
  static bool IsWithEditor() { return false; }
  static bool IsWithPathTracing() { return false; }
  static bool IsValid(const FBox& Box) { return Box.IsValid; }
  void BroadcastOnMenuItemClicked() { OnMenuItemClicked.Broadcast(); }

  // Composition
  // Rebuilds CompositedSettings from the levels and applies it: light rig,
  // model file, HDR row and scene level.
  void CompositeSettings();
  void SetCurrentScene(FName SceneRowName);
  void SetCurrentKelvoSettings(FString InSceneID, FString InHdrID, FString InModelName, FString InLightingID);
  // The composed scene, HDR, light rig, lights flag and animation: what the
  // user sees, which a one-shot level may have given and no level keeps.
  FKelvoSettings GetShownChoices() const;
  // The subject actor (an IKelvoSubject) that holds the model; null for none.
  // It is held weakly: once the actor is destroyed the hub has no subject.
  void SetCurrentSubject(IKelvoSubject* InSubject);
  IKelvoSubject* GetSubject() const;
  static void RegisterCompositionFunctions(UClass& Class);
  // Sessions
  FString CreateNewSession(FString InSessionName);
  void UpdateSession(FString InSessionID);
  void UpdateSessionModel(FString InSessionID, FString InModelFileName);
  void LoadSession(FString InSessionID);
  void LoadSessionCameraPreset(FString InSessionID);
  // False for an id it does not hold.
  bool DeleteSession(FString InSessionID);
  FKelvoSettings GetSessionFromID(FString InSessionID) const;
  TMap<FString, FKelvoSettings> GetSessions() const { return Sessions; }
  void RemoveUserPresets(EKelvoPresetType InPresetType, const std::vector<FString>& InPresetIDs);
  // Stores the loaded scene script's own settings into the user level.
  void SaveSceneSettings();
  static void RegisterSessionFunctions(UClass& Class);

  // Render jobs
  // Batch-list edits tell OnRenderJobsChanged and save the profile, but only
  // when they changed something.
  FRenderJob& AddNewRenderJob();
  FRenderJob AddNewRenderJobCopy();
  // False for an index outside the batch list.
  bool RemoveRenderJob(int32 Index);
  // A batch index replaces that job; any other index the still or movie job
  // of RenderJob's type. False when nothing was replaced (no type).
  bool ReplaceRenderJob(const int32 Index, const FRenderJob& RenderJob, bool bSaveToFirebase);
  void DuplicateBatchRenderJob(int32 InBatchRenderJobIndex);
  // Queues every job that names an output file and starts the queue with the
  // application's executor. A job that cannot render is skipped with an error
  // in the log and not counted.
  void RenderJobs(const std::vector<FRenderJob>& Jobs);
  // The viewport client's recording; false when the client is not the application's.
  bool RenderAnimation(UKelvoAnimation* Animation, FString FileName);
  // Writes the cloud job package and returns its path; empty without a
  // subject or when the file could not be written.
  FString CreateApiJsonFile(const std::vector<FRenderJob>& Jobs);
  // The level sequence a job renders: a movie's animation, or a one-frame
  // still of its camera preset. Null when there is none.
  static ULevelSequence* GenerateJobLevelSequence(const FRenderJob& Job, UKelvoSubsystem* Hub, bool& bSmartOrigin,
                                                  bool& bAutoFocus);
  const std::vector<ULevelSequence*>& GetCurrentRenderPipelineSequences() const { return JobBook.GetSequences(); }
  // The executor's end of a render.
  void EmptyCurrentRenderPipelineSequences() { JobBook.ClearSequences(); }
  // The render jobs, their counters and the running render's sequences.
  FKelvoRenderJobBook& GetRenderJobBook() { return JobBook; }
  // The content's still and movie configurations.
  UMoviePipelineMasterConfig* GetStillDefaultConfig() const { return StillDefaultConfig; }
  UMoviePipelineMasterConfig* GetMovieDefaultConfig() const { return MovieDefaultConfig; }
  void SetDefaultConfigs(UMoviePipelineMasterConfig* Still, UMoviePipelineMasterConfig* Movie) {
    StillDefaultConfig = Still;
    MovieDefaultConfig = Movie;
  }
  // The render executor's way to stage each job into the scene.
  IKelvoRenderStaging& GetRenderStaging() { return RenderStage; }
  // The model file the subject holds; empty without a subject.
  FString GetSubjectModelFileName() const;
  // The cloud module's render folders and uploads; null when that module is not running.
  IKelvoCloudFolders* GetCloudFolders() const;
  static void RegisterRenderJobFunctions(UClass& Class);

 private:
  // Bound by name to the scene level's "shown" event.
  void OnSceneLoaded();
  void ApplyComposedLightRig();
  void ApplyComposedHdr();
  void ApplyComposedScene();
  void ApplySceneRow(const FName& RowId, const FSceneRow& Row);
  // The working state into a session record, its camera preset included.
  void TakeSessionSnapshot(FKelvoSettings& Session);

 public:
  // Sign-in: reads the account profile reply into the default, organisation
  // and user levels, the render jobs, the usage counters and the sessions.
  void ApplyUserProfile(const USerializer& Reply);
  // Sign-in: the account is a render node (no local user file is written).
  void MarkCloudRenderNode() { RunMode = RunMode.AsRenderNode(); }
  // The subject actor's last model file, for the next open-file dialog.
  void SetLastFileName(FString FileName) { LastFileName = std::move(FileName); }
  // Saves the user's profile to the account when a user is fully signed in.
  void SaveUserSettingsToFirebase();
  // Profile: writes the account profile body into the serializer's current object.
  void SaveUserSettings(USerializer* Serializer);
  // The profile's stored total plus the time since this sign-in.
  FTimespan GetTotalTimeIncludingThisSession() const;
  // The accumulated use time as the account profile last gave it.
  const FTimespan& GetStoredTotalTime() const { return TotalTime; }
  void SetStoredTotalTime(const FTimespan& Time) { TotalTime = Time; }

  // Level access: the level's record, created when absent, read-only unless it is the user level.
  FKelvoSettings& AccessLevel(ESettingsLevelEnum SettingsLevel);
  bool HasLevel(ESettingsLevelEnum SettingsLevel) const { return SettingsLevels.Has(SettingsLevel); }
  // The levels as they stand, and the composite of the last composition.
  const FKelvoSettingsLevels& GetSettingsLevels() const { return SettingsLevels; }
  const FKelvoSettings& GetCompositedSettings() const { return SettingsLevels.GetComposite(); }

  // Scenes, HDR rows and materials. Rows are keyed by "<pack id>:<row name>"
  // and come only from the packs the signed-in user may see; before a user id
  // is known every row getter is empty and the caches stay to be built.
  TMap<FName, FSceneRow> GetSceneRows();
  TMap<FName, FHdrRow> GetHDRIRows();
  // The row with the user's adjustments of its Intensity, Height and Rotation.
  bool GetHdrRow(FString InHdrRowID, FHdrRow& OutHdrRow) override;
  bool GetCurrentHdrRow(FHdrRow& CurrentHdrRow);
  FName GetCurrentHdrRowID() const override { return CurrentHdrRowID; }
  void SetCurrentHdrRow(FName HdrID);
  TMap<FName, UPluginInfo*> GetPluginInfos();
  bool PluginIsActive(FName PluginName);
  TMap<FName, FMaterialRow> GetMaterialRows();
  TSet<FName> GetMaterialPluginIDs();
  // Loads the row's material when needed; null without such a row.
  UMaterialInterface* GetMaterial(const FName& FullID) override;
  // The first row naming Material (null: the first row naming none), or None.
  FName FindMaterialID(const UMaterialInterface* Material) override;
  // The new material's id; empty when nothing was made (no parent, or no
  // custom-material class).
  FString CreateCustomMaterial(FString PresetName, UMaterialData* InParentMaterial, ESettingsLevelEnum SettingsLevel);
  bool DeleteCustomMaterial(FString PresetID, ESettingsLevelEnum SettingsLevel);
  UMaterialData* GetCustomMaterial(FString CustomMaterialID) const;
  TMap<FString, UMaterialData*> GetCustomMaterials() const;
  static void RegisterRowFunctions(UClass& Class);
  // The packs and rows as cached, stale or not.
  const FKelvoPackRows& GetPackRows() const { return PackRows; }

  // Camera presets. Delete and Update take the preset's id (its map key), not
  // its display name; the getters read the composed settings.
  FString CreateNewCameraPreset(FString PresetName, std::vector<float> Values, ESettingsLevelEnum SettingsLevel,
                                bool bSmartOrigin, bool bAutoFocus);
  bool DeleteCameraPreset(const FString& PresetName, ESettingsLevelEnum SettingsLevel);
  UCameraPreset* GetCameraPreset(const FString& CameraPresetID) const;
  TMap<FString, UCameraPreset*> GetCameraPresets() const;
  std::vector<float> GetCurrentCameraSettings(bool& bSmartOrigin, bool& bAutoFocus) const;
  void UpdateCameraPreset(const FString& PresetName, std::vector<float> Values, bool bSmartOrigin, bool bAutoFocus);

  // Animations, by id; the getters read the composed settings.
  UKelvoAnimation* CreateNewAnimation(ESettingsLevelEnum SettingsLevel);
  void DeleteAnimation(UKelvoAnimation* Animation, ESettingsLevelEnum SettingsLevel);
  UKelvoAnimation* GetAnimation(const FString& AnimationID) const;
  TMap<FString, UKelvoAnimation*> GetAnimations() const;
  UKelvoAnimation* GetCurrentAnimation() const;
  FString GetCurrentAnimationID() const;
  std::int32_t GetCurrentAnimationIndex() const;
  void SetCurrentAnimationID(FString AnimationID, ESettingsLevelEnum SettingsLevel);

  // Light rigs, by id; the getters read the composed settings.
  UKelvoLightRig* CreateNewLightRig(ESettingsLevelEnum SettingsLevel);
  void DeleteLightRig(UKelvoLightRig* LightRig, ESettingsLevelEnum SettingsLevel);
  UKelvoLightRig* GetLightRig(const FString& LightRigID) const;
  TMap<FString, UKelvoLightRig*> GetLightRigs() const;
  UKelvoLightRig* GetCurrentLightRig() const { return CurrentLightRig; }
  FString GetCurrentLightRigID() const;
  std::int32_t GetCurrentLightRigIndex() const;
  void SetCurrentLightRigID(FString LightRigID, ESettingsLevelEnum SettingsLevel);
  static void RegisterLightRigFunctions(UClass& Class);

  // Camera fitting and bound zoom
  FBox GetAccurateActorBounds(AActor* Actor, const std::vector<FString>& OnlyTheseComponents, bool bIncludePivot) const;
  bool GetCameraPositionToFitActor(const std::vector<AActor*>& Actors, bool bIncludePivot, FVector CameraDir,
                                   float HorizontalFieldOfView, float AspectRatio, FVector& OutCameraPos,
                                   FVector& OutTargetPos, const std::vector<FString>& OnlyTheseComponents,
                                   float Padding) const;
  bool PositionCameraToFitActor(UCameraComponent* Camera, AActor* Actor,
                                const std::vector<FString>& OnlyTheseComponents, float Padding,
                                float AspectRatio) const;
  std::vector<AActor*> GetSceneLevelZoomFitActors() const;
  void StartBoundZoom(FVector2D Pos);
  void UpdateBoundZoom(FVector2D Pos);
  void EndBoundZoom(FVector2D Pos);
  static float UnwindDegrees(float Degrees);
  static void RegisterCameraFitFunctions(UClass& Class);

  // Members, in the order the content knows them.
  EKelvoModeEnum Mode = EKelvoModeEnum::Mode_Default;
  FOnModeChanged OnModeChanged;
  float BaseLightDistance = 0;
  float BaseLightHeight = 0;
  FOnCurrentSceneChanged OnCurrentSceneChanged;
  FVector MaxVolumeOrigin;
  FVector MaxVolumeBoxExtent;
  FOnCurrentHdrChanged OnCurrentHdrChanged;
  FString LastFileName;
  FOnCurrentSubjectChanged OnCurrentSubjectChanged;
  FOnSubjectTransformChanged OnSubjectTransformChanged;
  FOnUserSignedIn OnUserSignedIn;
  FOnSettingsLoaded OnSettingsChanged;
  FOnCinematicModeChanged OnCinematicModeChanged;
  FOnRenderJobsStartFinish OnRenderJobsStartFinish;
  // The render jobs live in the job book; the content knows them by these names.
  FRenderJob& StillRenderJob = JobBook.GetStillJob();
  FRenderJob& MovieRenderJob = JobBook.GetMovieJob();
  std::vector<FRenderJob>& BatchRenderJobs = JobBook.GetBatch();
  TMap<FString, FKelvoSettings> Sessions;
  std::vector<FRenderJob>& BatchRenderJobsSettingsFile = JobBook.GetSettingsFileJobs();
  FOnRenderJobsChanged OnRenderJobsChanged;
  FOnSelectedObjectChanged OnSelectedObjectChanged;
  FOnMenuItemClicked OnMenuItemClicked;
  FVector2D BoundZoomStartPos;
  FOnBoundZoom OnBoundZoom;
  std::int32_t& StillRenders = JobBook.GetCounts().StillRenders;
  std::int32_t& AnimationRenders = JobBook.GetCounts().AnimationRenders;
  std::int32_t& MonthlyTotalRenders = JobBook.GetCounts().MonthlyTotalRenders;
  FString LastSeen;
  // The content reads the composite under this name (read-only).
  const FKelvoSettings& CompositedSettings = SettingsLevels.GetComposite();

 private:
  // The object behind the current IKelvoSubject.
  TWeakObjectPtr<UObject> SubjectObject;
  std::shared_ptr<ITextureOpener> TextureOpener;
  TWeakObjectPtr<UObject> SelectedObject;
  UMoviePipelineMasterConfig* StillDefaultConfig = nullptr;
  UMoviePipelineMasterConfig* MovieDefaultConfig = nullptr;
  FKelvoRenderStage RenderStage{*this};

  FString SettingsFilePath;
  FString SettingsWatchDirectory;
  FDelegateHandle SettingsWatchHandle;
  EViewportLayoutEnum ViewportLayout = EViewportLayoutEnum::VL_Ortho;
  FString CurrentModelFileName;
  FString PendingSessionCameraPresetID;

 public:
  // The settings file named by "-Settings=", the folder watched for it
  // (empty while none is) and that registration.
  const FString& GetSettingsFilePath() const { return SettingsFilePath; }
  const FString& GetSettingsWatchDirectory() const { return SettingsWatchDirectory; }
  const FDelegateHandle& GetSettingsWatchHandle() const { return SettingsWatchHandle; }
  // The model file the next composition imports once the scene has loaded.
  const FString& GetModelFileToImport() const { return CurrentModelFileName; }
  // The session whose camera preset applies once the scene has loaded.
  const FString& GetPendingSessionCameraPresetID() const { return PendingSessionCameraPresetID; }
  // Delivers the settings file's watch while its watcher is the hub's own;
  // the subject actor calls this each frame when it watches nothing itself.
  void TickSettingsWatcher(float DeltaSeconds);
  // The streamed level of the current scene row; null before one is shown.
  ULevelStreaming* GetCurrentSceneLevel() const { return CurrentSceneLevel; }

 private:
  UKelvoLightRig* CurrentLightRig = nullptr;
  FTimespan TotalTime;
  DirectoryWatchService* SettingsDirectoryWatcher = nullptr;
  FName CurrentSceneRowName;
  FName CurrentHdrRowID;
  ULevelStreaming* CurrentSceneLevel = nullptr;
  bool bAutomatedRenderingStarted = false;

 public:
  static void RegisterFunctions(UClass& Class);
  // The camera-preset and animation operations, by name.
  static void RegisterPresetFunctions(UClass& Class);

  // Command line, settings file and local user file.
  // Reads the file named by "-Settings=" into the settings-file level and its
  // render jobs, and watches its folder unless the run is unattended.
  void ReadSettingsFile();
  void OnSettingsFileChanged(const std::vector<FDirectoryChange>& Changes);
  // Writes the local user file (nothing on a cloud machine or render node).
  void SaveGame();
  static FString Encrypt(FString InputString, FString Key);
  static FString Decrypt(FString InputString, FString Key);
  // The local user file: the project's saved folder + "SaveGames/Settings.json".
  static FString GetLocalUserFilePath();
  static void RegisterUserFileFunctions(UClass& Class);

 private:
  void ReadLocalUserFile();
  // The settings file's "Renderings": its jobs, and an unattended run when there are any.
  void ReadSettingsFileJobs(const USerializer& Serializer);
  // Read once from the installation; says once in the log when there is no pass phrase.
  const FInstallationSettings& GetInstallationSettings();
  // SettingsDirectoryWatcher while its module still runs it, else null.
  DirectoryWatchService* GetLiveSettingsWatcher() const;
  // Removes the settings file's registration, if any.
  void StopWatchingSettingsFile();
  TOptional<FInstallationSettings> InstallationSettings;
  // The remembered user and protected password as the local user file held
  // them at start-up; kept when a run without the pass phrase saves the file.
  struct FStoredUserFileIdentity {
    FString UserName;
    FString ProtectedPassword;
  };
  TOptional<FStoredUserFileIdentity> StoredUserFileIdentity;

 public:
  // Error list
  // The user-facing error list, made in the transient package on first use; never null.
  UErrorManager* GetErrorManager();
  static void RegisterErrorFunctions(UClass& Class);

 private:
  TWeakObjectPtr<UErrorManager> ErrorManager;

 private:
  // Set while a sign-in reads the account profile; no profile save goes out meanwhile.
  bool bReadingProfile = false;
};
