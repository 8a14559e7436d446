/*
 * Runs one extraction as an asynchronous node on top of a UUnzipper. The factory only stores the
 * arguments; Activate connects the unzipper's events to the node and starts the run. Progress is
 * passed on unchanged, and the end of the run fires either OnArchiveUnzipped or OnError and then
 * releases the node.
 */
#include "cloud/zip/UnzipArchiveProxy.h"

KELVO_IMPLEMENT_CLASS(UUnzipArchiveProxy, "UnzipArchiveProxy", "/Script/ZipIt")

void UUnzipArchiveProxy::RegisterFunctions(UClass& Class) {
  // The leading object parameter belongs to the script signature only and is dropped before the
  // call.
  Class.AddFunction<UUnzipArchiveProxy*(UObject*, FString, FString, FString, bool)>(
      "UnzipZipArchive", [](UObject*, FString Archive, FString Result, FString Pass, bool bOverwriteFiles) {
        return UnzipZipArchive(std::move(Archive), std::move(Result), std::move(Pass), bOverwriteFiles);
      });
}

UUnzipArchiveProxy* UUnzipArchiveProxy::UnzipZipArchive(FString ZipArchiveLocation, FString ResultLocation,
                                                        FString Password, bool bOverwrite) {
  auto* Node = NewObject<UUnzipArchiveProxy>(GetTransientPackage());
  Node->ZipArchiveLocation = std::move(ZipArchiveLocation);
  Node->ResultLocation = std::move(ResultLocation);
  Node->Password = std::move(Password);
  Node->bOverwrite = bOverwrite;
  return Node;
}

void UUnzipArchiveProxy::Activate() {
  // Decided once, here: a listener added to OnFileUnzipped after Activate gets nothing if none was
  // bound before. Leaving the event unbound also spares the unzipper from posting a message per
  // file on this node's account.
  if (OnFileUnzipped.IsBound())
    Unzipper->OnFileUnzippedNative.AddUObject(this, &UUnzipArchiveProxy::HandleZipperFileEvent);
  // Must precede UnzipAllAsync, which reports a missing archive before it returns.
  Unzipper->OnFilesUnzippedNative.AddUObject(this, &UUnzipArchiveProxy::HandleZipperFinished);
  Unzipper->SetArchive(ZipArchiveLocation);
  Unzipper->UnzipAllAsync(ResultLocation, Password, bOverwrite);
}

void UUnzipArchiveProxy::HandleZipperFileEvent(const FString& EntryName, const FString& DiskPath, int64 Number,
                                               int64 Total) {
  OnFileUnzipped.Broadcast(EntryName, DiskPath, Number, Total);
}

// The end event names no entry, so both strings are empty and the count serves as number and as
// total.
void UUnzipArchiveProxy::HandleZipperFinished(bool bSuccess, int64 Count) {
  (bSuccess ? OnArchiveUnzipped : OnError).Broadcast(FString(), FString(), Count, Count);
  SetReadyToDestroy();
}
