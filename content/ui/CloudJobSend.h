#pragma once
// Sends render jobs to the cloud render service the way the content does:
// the hub writes the job package, ZipIt zips its folder, UKelvoRender
// submits the zip. Each step and a failure are reported as a line of text.

#include <functional>
#include <vector>

#include "engine/core/String.h"
#include "engine/framework/BlueprintAsyncActionBase.h"
#include "engine/object/WeakObjectPtr.h"
#include "session/RenderJob.h"

class UKelvoSubsystem;

class UCloudJobSend : public UBlueprintAsyncActionBase {
  KELVO_CLASS(UCloudJobSend, UBlueprintAsyncActionBase)

 public:
  // Line: what happens now; bEnded: the last line of the run (sent or failed).
  using FReport = std::function<void(const FString& Line, bool bEnded, bool bFailed)>;

  // The send keeps itself alive with the hub's game instance until it ends.
  static UCloudJobSend* Send(UKelvoSubsystem* Hub, const std::vector<FRenderJob>& Jobs, FReport Report);
  bool IsRunning() const noexcept { return bRunning; }

 private:
  void Start(const std::vector<FRenderJob>& Jobs);
  void Submit(const FString& Zip);
  void Say(const FString& Line, bool bEnded = false, bool bFailed = false);

  TWeakObjectPtr<UKelvoSubsystem> Hub;
  FReport Report;
  bool bRunning = false;
  bool bLinked = false;
  int32 ChunksSent = 0;
  int32 ChunksTotal = 0;
};
