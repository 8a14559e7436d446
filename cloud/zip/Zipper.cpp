/*
 * Gathers files by entry key and folders by full path, then passes both to WriteZipArchive. Zip
 * does that on the calling thread; ZipAsync gives a worker its own copies and brings each report
 * back through the game-thread queue. Both ways end in FinishRun, which brings the pending count,
 * the rooting and LastError up to date before listeners are told.
 */
#include "cloud/zip/Zipper.h"

#include "cloud/zip/ZipArchiveWriter.h"
#include "cloud/zip/ZipBackgroundWork.h"
#include "engine/core/Paths.h"
#include "engine/framework/GameThreadQueue.h"

KELVO_IMPLEMENT_CLASS(UZipper, "Zipper", "/Script/ZipIt")

void UZipper::RegisterFunctions(UClass& Class) {
  Class.AddFunction<UZipper*(UObject*)>("CreateZipper", [](UObject*) { return UZipper::CreateZipper(); });
  Class.AddMemberFunction("AddFile", &UZipper::AddFile);
  Class.AddMemberFunction("AddDirectory", &UZipper::AddDirectory);
  Class.AddMemberFunction("RemoveFile", &UZipper::RemoveFile);
  Class.AddMemberFunction("GetFilesCount", &UZipper::GetFilesCount);
  Class.AddMemberFunction("Zip", &UZipper::Zip);
  Class.AddMemberFunction("ZipAsync", &UZipper::ZipAsync);
}

UZipper* UZipper::CreateZipper() { return NewObject<UZipper>(GetTransientPackage()); }

// The key is the file's path inside the archive: "/docs/a.txt" becomes "docs/a.txt", and an empty
// ArchivePath with "in/a.txt" gives "a.txt". The empty case is tested first because front() needs
// a character.
void UZipper::AddFile(FString FilePath, FString ArchivePath) {
  FString Key;
  if (ArchivePath.empty()) {
    Key = FPaths::GetCleanFilename(FilePath);
  } else {
    Key = ArchivePath.front() == '/' ? ArchivePath.substr(1) : std::move(ArchivePath);
  }
  FilesToArchive.Add(Key, FPaths::ConvertRelativePathToFull(FilePath));
}

void UZipper::AddDirectory(FString Path) { DirectoriesToArchive.push_back(FPaths::ConvertRelativePathToFull(Path)); }

// Looks for the stored key, so a file added as "/docs/a.txt" goes by "docs/a.txt" here.
bool UZipper::RemoveFile(FString ArchivePath) { return FilesToArchive.Remove(ArchivePath) > 0; }

bool UZipper::Zip(FString TargetLocation, FString Password, EZipCompressLevel CompressLevel,
                  EZipCreationFlag CreationFlag) {
  kelvo::zip::FZipWriteRequest Request;
  Request.TargetPath = std::move(TargetLocation);
  Request.Password = std::move(Password);
  Request.Level = CompressLevel;
  Request.CreationFlag = CreationFlag;
  Request.Directories = DirectoriesToArchive;
  Request.Zip64Threshold = Zip64Threshold;
  Request.OnFileWritten = [this](int64 Count, int64 Total, const FString& Key, const FString& DiskPath) {
    BroadcastFileZipped(Key, DiskPath, Count, Total);
  };
  // The folders' files stay in the list afterwards.
  kelvo::zip::FZipWriteResult Result = kelvo::zip::WriteZipArchive(Request, FilesToArchive);
  // Balances the decrement in FinishRun. With one asynchronous run pending the count goes 1, 2, 1,
  // so the object stays rooted for that run.
  ++PendingZipCount;
  // A run that wrote no file counts as failed.
  const bool bSuccess = Result.Written != 0;
  FinishRun(bSuccess, Result.Written, std::move(Result.Error));
  return bSuccess;
}

void UZipper::ZipAsync(FString TargetLocation, FString Password, EZipCompressLevel CompressLevel,
                       EZipCreationFlag CreationFlag) {
  ++PendingZipCount;
  // Keeps garbage collection from taking the object while a worker is busy; FinishRun lifts it
  // when the count returns to zero.
  AddToRoot();
  const bool bWantsFileEvents = OnFileZippedEventDynamic.IsBound() || OnFileZippedNative.IsBound();
  TWeakObjectPtr<UZipper> Weak(this);

  auto Request = std::make_shared<kelvo::zip::FZipWriteRequest>();
  Request->TargetPath = std::move(TargetLocation);
  Request->Password = std::move(Password);
  Request->Level = CompressLevel;
  Request->CreationFlag = CreationFlag;
  Request->Directories = DirectoriesToArchive;
  Request->Zip64Threshold = Zip64Threshold;
  if (bWantsFileEvents) {
    // Runs on the worker, so it posts copies and leaves the broadcast to the game thread; a zipper
    // gone by then is skipped.
    Request->OnFileWritten = [Weak](int64 Count, int64 Total, const FString& Key, const FString& DiskPath) {
      FGameThreadQueue::Get().Post([Weak, Count, Total, Key, DiskPath] {
        if (UZipper* Zipper = Weak.Get()) Zipper->BroadcastFileZipped(Key, DiskPath, Count, Total);
      });
    };
  }
  // The worker owns this copy of the list, so AddFile and RemoveFile do not disturb a run in
  // progress, and unlike in Zip the folders' files do not enter FilesToArchive.
  kelvo::zip::FZipBackgroundWork::Start([Weak, Request, Files = FilesToArchive]() mutable {
    kelvo::zip::FZipWriteResult Result = kelvo::zip::WriteZipArchive(*Request, Files);
    FGameThreadQueue::Get().Post([Weak, Result = std::move(Result)]() mutable {
      if (UZipper* Zipper = Weak.Get()) Zipper->FinishRun(Result.Written != 0, Result.Written, std::move(Result.Error));
    });
  });
}

void UZipper::BroadcastFileZipped(const FString& ArchivePath, const FString& FilePath, int64 Count, int64 Total) const {
  OnFileZippedEventDynamic.Broadcast(ArchivePath, FilePath, Count, Total);
  OnFileZippedNative.Broadcast(ArchivePath, FilePath, Count, Total);
}

// State is settled before the broadcasts, so a listener can read GetLastError or start another
// run.
void UZipper::FinishRun(bool bSuccess, int64 Count, FString Error) {
  --PendingZipCount;
  if (PendingZipCount < 1) RemoveFromRoot();
  LastError = std::move(Error);
  OnFilesZippedEventDynamic.Broadcast(bSuccess, Count);
  OnFilesZippedNative.Broadcast(bSuccess, Count);
}
