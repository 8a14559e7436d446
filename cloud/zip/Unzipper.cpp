/*
 * Bridges the engine object UUnzipper and the worker that extracts an archive. UnzipAllAsync
 * copies the settings into a request, the worker extracts from it, and results return through the
 * game thread queue to be broadcast. PendingUnzipCount links the start and the end of a run: each
 * start adds one and FinishRun takes it away, so overlapping runs balance.
 */
#include "cloud/zip/Unzipper.h"

#include <memory>

#include "cloud/zip/ZipArchiveReader.h"
#include "cloud/zip/ZipBackgroundWork.h"
#include "engine/core/Paths.h"
#include "engine/framework/GameThreadQueue.h"

KELVO_IMPLEMENT_CLASS(UUnzipper, "Unzipper", "/Script/ZipIt")

void UUnzipper::RegisterFunctions(UClass& Class) {
  Class.AddFunction<UUnzipper*(UObject*)>("CreateUnzipper", [](UObject*) { return UUnzipper::CreateUnzipper(); });
  Class.AddMemberFunction("SetArchive", &UUnzipper::SetArchive);
  Class.AddMemberFunction("SetBufferSize", &UUnzipper::SetBufferSize);
  Class.AddMemberFunction("IsValid", &UUnzipper::IsValid);
  Class.AddMemberFunction("UnzipAllAsync", &UUnzipper::UnzipAllAsync);
}

UUnzipper* UUnzipper::CreateUnzipper() { return NewObject<UUnzipper>(GetTransientPackage()); }

bool UUnzipper::IsValid() const { return !ZipArchivePath.empty() && FPaths::FileExists(ZipArchivePath); }

void UUnzipper::UnzipAllAsync(FString TargetLocation, FString Password, bool bForce) {
  if (!IsValid()) {
    // FinishRun subtracts one, so even a run that never starts has to be counted. With another run
    // in flight the count goes 1, 2, 1 and the object stays rooted.
    ++PendingUnzipCount;
    FinishRun(false, 0, "no archive at \"" + ZipArchivePath + "\"");
    return;
  }
  ++PendingUnzipCount;
  // Keeps the object from garbage collection while the worker runs, even if the caller drops its
  // pointer.
  AddToRoot();
  // Sampled once at the start: a handler bound later gets no file events from this run, but the
  // posting cost is saved when nobody listens.
  const bool bWantsFileEvents = OnFileUnzippedDynamicEvent.IsBound() || OnFileUnzippedNative.IsBound();
  TWeakObjectPtr<UUnzipper> Weak(this);

  auto Request = std::make_shared<kelvo::zip::FZipExtractRequest>();
  Request->ArchivePath = ZipArchivePath;
  Request->TargetFolder = std::move(TargetLocation);
  Request->Password = std::move(Password);
  Request->bForce = bForce;
  Request->BufferSize = ReadBufferSize;
  Request->MaxTotalBytes = MaxTotalBytes;
  Request->MaxUnpackRatio = MaxUnpackRatio;
  if (bWantsFileEvents) {
    Request->OnFileExtracted = [Weak](int64 Number, int64 Total, const FString& Name, const FString& Path) {
      // The extractor calls this on the worker, while delegates are broadcast on the game thread.
      // Name and Path are captured by value because the references end with the call.
      FGameThreadQueue::Get().Post([Weak, Number, Total, Name, Path] {
        if (UUnzipper* Unzipper = Weak.Get()) Unzipper->BroadcastFileUnzipped(Name, Path, Number, Total);
      });
    };
  }
  kelvo::zip::FZipBackgroundWork::Start([Weak, Request] {
    kelvo::zip::FZipExtractResult Result = kelvo::zip::ExtractZipArchive(*Request);
    FGameThreadQueue::Get().Post([Weak, Result = std::move(Result)]() mutable {
      // A zero Count is the extractor's sign of failure, so it decides the success flag.
      if (UUnzipper* Unzipper = Weak.Get())
        Unzipper->FinishRun(Result.Count != 0, Result.Count, std::move(Result.Error));
    });
  });
}

void UUnzipper::BroadcastFileUnzipped(const FString& EntryName, const FString& DiskPath, int64 Number,
                                      int64 Total) const {
  OnFileUnzippedNative.Broadcast(EntryName, DiskPath, Number, Total);
  OnFileUnzippedDynamicEvent.Broadcast(EntryName, DiskPath, Number, Total);
}

void UUnzipper::FinishRun(bool bSuccess, int64 Count, FString Error) {
  --PendingUnzipCount;
  if (PendingUnzipCount < 1) RemoveFromRoot();
  // Stored before the broadcasts, so that a handler can read GetLastError for the run that just
  // ended.
  LastError = std::move(Error);
  OnFilesUnzippedNative.Broadcast(bSuccess, Count);
  OnFilesUnzippedDynamicEvent.Broadcast(bSuccess, Count);
}
