/*
 * Turns one directory zip into a node that is made first and started later. The factory only
 * stores its arguments; Activate hands them to the Zipper and subscribes to its native events, and
 * the two handlers pass those on to the node's own delegates until the end of the run releases the
 * node.
 */
#include "cloud/zip/ZipDirectoryProxy.h"

KELVO_IMPLEMENT_CLASS(UZipDirectoryProxy, "ZipDirectoryProxy", "/Script/ZipIt")

void UZipDirectoryProxy::RegisterFunctions(UClass& Class) {
  // The leading UObject* of the registered signature is accepted and dropped.
  Class.AddFunction<UZipDirectoryProxy*(UObject*, FString, FString, FString, EZipCreationFlag, EZipCompressLevel)>(
      "ZipDirectory",
      [](UObject*, FString Directory, FString Result, FString Pass, EZipCreationFlag Flag, EZipCompressLevel Level) {
        return ZipDirectory(std::move(Directory), std::move(Result), std::move(Pass), Flag, Level);
      });
}

UZipDirectoryProxy* UZipDirectoryProxy::ZipDirectory(FString DirectoryToZip, FString ResultLocation, FString Password,
                                                     EZipCreationFlag CreationFlag, EZipCompressLevel Compression) {
  auto* Node = NewObject<UZipDirectoryProxy>(GetTransientPackage());
  Node->DirectoryToZip = std::move(DirectoryToZip);
  Node->ResultLocation = std::move(ResultLocation);
  Node->Password = std::move(Password);
  Node->CreationFlag = CreationFlag;
  Node->Compression = Compression;
  return Node;
}

void UZipDirectoryProxy::Activate() {
  Zipper->AddDirectory(DirectoryToZip);
  Zipper->OnFilesZippedNative.AddUObject(this, &UZipDirectoryProxy::HandleZipperFinished);
  // Both subscriptions come before ZipAsync, which checks for per-file listeners when it is
  // called.
  if (OnFileZipped.IsBound()) Zipper->OnFileZippedNative.AddUObject(this, &UZipDirectoryProxy::HandleZipperFileEvent);
  Zipper->ZipAsync(ResultLocation, Password, Compression, CreationFlag);
}

void UZipDirectoryProxy::HandleZipperFileEvent(const FString& ArchivePath, const FString& FilePath, int64 Count,
                                               int64 Total) {
  OnFileZipped.Broadcast(ArchivePath, FilePath, Count, Total);
}

// Both strings are empty and Count fills both number slots: two files give ("", "", 2, 2).
void UZipDirectoryProxy::HandleZipperFinished(bool bSuccess, int64 Count) {
  (bSuccess ? OnDirectoryZipped : OnError).Broadcast(FString(), FString(), Count, Count);
  // Comes last, since listeners must be called before the node gives itself up.
  SetReadyToDestroy();
}
