/*
 * Gives each asynchronous node its own worker, created with the node as outer once the base class
 * has initialised its properties.
 */
#include "cloud/zip/ZipAsyncBase.h"

KELVO_IMPLEMENT_CLASS(UZipAsyncBase, "ZipAsyncBase", "/Script/ZipIt")
KELVO_IMPLEMENT_CLASS(UUnzipAsyncBase, "UnzipAsyncBase", "/Script/ZipIt")

void UZipAsyncBase::PostInitProperties() {
  Super::PostInitProperties();
  Zipper = NewObject<UZipper>(this);
}

void UUnzipAsyncBase::PostInitProperties() {
  Super::PostInitProperties();
  Unzipper = NewObject<UUnzipper>(this);
}
