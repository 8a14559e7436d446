/*
 * Runs one cloud send as a chain of steps: the hub writes a job package, its folder is zipped, and
 * the zip goes to the render action. The later steps continue from callbacks, and the state those
 * callbacks store lets the failure handler tell where the upload stopped. Progress and results all
 * pass through Say, which also ends the action's life.
 */
#include "content/ui/CloudJobSend.h"

#include "cloud/render/KelvoRender.h"
#include "cloud/zip/ZipDirectoryProxy.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "session/KelvoSubsystem.h"

KELVO_IMPLEMENT_CLASS(UCloudJobSend, "CloudJobSend", "/Script/KELVO")

UCloudJobSend* UCloudJobSend::Send(UKelvoSubsystem* InHub, const std::vector<FRenderJob>& Jobs, FReport InReport) {
  auto* Action = NewObject<UCloudJobSend>(GetTransientPackage());
  Action->Report = std::move(InReport);
  Action->Hub = InHub;
  if (InHub) Action->RegisterWithGameInstance(InHub);
  // Start can report, and even end the run, before Send returns, so a report callback must not
  // rely on the returned pointer.
  Action->Start(Jobs);
  return Action;
}

void UCloudJobSend::Say(const FString& Line, bool bEnded, bool bFailed) {
  // The running flag falls before the report goes out, so a listener that asks IsRunning during
  // the last line gets false.
  if (bEnded) {
    bRunning = false;
    SetReadyToDestroy();
  }
  if (Report) Report(Line, bEnded, bFailed);
}

void UCloudJobSend::Start(const std::vector<FRenderJob>& Jobs) {
  bRunning = true;
  UKelvoSubsystem* TheHub = Hub.Get();
  if (!TheHub || Jobs.empty()) return Say("Nothing to send to the cloud", true, true);
  Say("Cloud: writing the job package");
  const FString Package = TheHub->CreateApiJsonFile(Jobs);
  if (Package.empty()) return Say("Cloud: the job package could not be written (is a model open?)", true, true);

  // The package's folder, zipped beside it.
  const FString Folder = FPaths::GetPath(Package);
  // For a package at Out/Job/api.json the folder is Out/Job and the archive Out/Job.zip. Lying
  // outside the folder, the archive does not become part of its own input.
  const FString Zip = Folder + ".zip";
  Say("Cloud: zipping the job package");
  UZipDirectoryProxy* Zipping =
      UZipDirectoryProxy::ZipDirectory(Folder, Zip, "", EZipCreationFlag::Overwrite, EZipCompressLevel::Level6);
  // Both handlers are bound before Activate, so a result that arrives during activation is not
  // missed. Zip is captured by value because this function returns before a later callback runs.
  Zipping->OnDirectoryZipped.AddWeakLambda(this, [this, Zip](FString, FString, int64, int64) { Submit(Zip); });
  Zipping->OnError.AddWeakLambda(
      this, [this](FString, FString, int64, int64) { Say("Cloud: the job package could not be zipped", true, true); });
  Zipping->Activate();
}

void UCloudJobSend::Submit(const FString& Zip) {
  Say("Cloud: creating the job at the render service");
  UKelvoRender* Sending = UKelvoRender::KelvoRender(Hub.Get(), Zip);
  Sending->OnLinkReceived.AddWeakLambda(this, [this](FString, FString, int32, int32 Total) {
    // The total is stored before any part is sent, so a failure at the first of 8 parts reads as 0
    // of 8 and not as a finished upload.
    bLinked = true;
    ChunksTotal = Total;
    Say("Cloud: uploading the job package");
  });
  Sending->OnChunkSent.AddWeakLambda(this, [this](FString, FString, int32 Sent, int32 Total) {
    ChunksSent = Sent;
    ChunksTotal = Total;
    Say(kelvo::str::Printf("Cloud: uploaded part %d of %d", Sent, Total));
  });
  Sending->OnSuccess.AddWeakLambda(
      this, [this](FString Url, FString, int32, int32) { Say("Cloud: the job was sent; it is at " + Url, true); });
  // The action says why in the log; the panel says at which step.
  Sending->OnFailure.AddWeakLambda(this, [this](FString, FString, int32, int32) {
    // The order matters: without a link the counters mean nothing. With one, 3 of 8 parts is a
    // stopped upload, while 8 of 8 leaves only the release to have failed.
    if (!bLinked)
      Say("Cloud: the render service did not take the job (see the log)", true, true);
    else if (ChunksSent < ChunksTotal)
      Say(kelvo::str::Printf("Cloud: the upload stopped after part %d of %d (see the log)", ChunksSent, ChunksTotal),
          true, true);
    else
      Say("Cloud: the job was uploaded but not released (see the log)", true, true);
  });
  Sending->Activate();
}
