/*
 * Runs a zip of listed files as a node: the factory stores the request, Activate feeds each file
 * to the Zipper and starts it, and the handlers forward its events. Unlike the directory node,
 * events here name the archive: ResultLocation takes the place of the disk path and also fills the
 * second slot of the final event.
 */
#include "cloud/zip/ZipFilesProxy.h"

KELVO_IMPLEMENT_CLASS(UZipFilesProxy, "ZipFilesProxy", "/Script/ZipIt")

void UZipFilesProxy::RegisterFunctions(UClass& Class) {
  Class.AddFunction<UZipFilesProxy*(UObject*, const std::vector<FFileToZip>&, FString, FString, EZipCreationFlag,
                                    EZipCompressLevel)>(
      "ZipFiles",
      [](UObject*, const std::vector<FFileToZip>& Files, FString Result, FString Pass, EZipCreationFlag Flag,
         EZipCompressLevel Level) { return ZipFiles(Files, std::move(Result), std::move(Pass), Flag, Level); });
}

// Nothing runs until Activate, so the caller can bind delegates first.
UZipFilesProxy* UZipFilesProxy::ZipFiles(const std::vector<FFileToZip>& FilesToZip, FString ResultLocation,
                                         FString Password, EZipCreationFlag CreationFlag,
                                         EZipCompressLevel Compression) {
  auto* Node = NewObject<UZipFilesProxy>(GetTransientPackage());
  Node->FilesToZip = FilesToZip;
  Node->ResultLocation = std::move(ResultLocation);
  Node->Password = std::move(Password);
  Node->CreationFlag = CreationFlag;
  Node->Compression = Compression;
  return Node;
}

void UZipFilesProxy::Activate() {
  for (const FFileToZip& File : FilesToZip) Zipper->AddFile(File.FileSource, File.ArchiveFullPath);
  // ZipAsync looks for per-file listeners when it is called, so subscribing has to come first.
  Zipper->OnFilesZippedNative.AddUObject(this, &UZipFilesProxy::HandleFilesZipperFinished);
  if (OnFileZipped.IsBound()) Zipper->OnFileZippedNative.AddUObject(this, &UZipFilesProxy::HandleFilesZipperFileEvent);
  Zipper->ZipAsync(ResultLocation, Password, Compression, CreationFlag);
}

void UZipFilesProxy::HandleFilesZipperFileEvent(const FString& ArchivePath, const FString&, int64 Count, int64 Total) {
  OnFileZipped.Broadcast(ArchivePath, ResultLocation, Count, Total);
}

// Count serves as count and total, so an empty list reports 0 and 0 through OnError.
void UZipFilesProxy::HandleFilesZipperFinished(bool bSuccess, int64 Count) {
  (bSuccess ? OnDirectoryZipped : OnError).Broadcast(FString(), ResultLocation, Count, Count);
  SetReadyToDestroy();
}
