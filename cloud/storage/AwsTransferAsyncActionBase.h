/*
 * Declares a relay in two halves: a config that receives the kit's callbacks and an action that
 * listens to it. A subclass overrides the handlers and templates it needs, calls the parent's
 * Activate, and then starts transfers through TransferManagerObject.
 */
#pragma once
// UAwsTransferAsyncActionBase: a storage action with a transfer manager whose
// five transfer events reach the action's handlers (empty here).
// UTransferManagerConfig turns the kit's transfer callbacks into those events.

#include "cloud/storage/AwsAsyncActionBase.h"
#include "engine/delegates/Delegates.h"
#include "engine/s3/TransferManagerObject.h"

using FOnTransferHandleEvent = TDynamicMulticastDelegate<FConstTransferHandle>;
using FOnTransferErrorEvent = TDynamicMulticastDelegate<FConstTransferHandle, ES3Error>;

class UTransferManagerConfig : public UTransferManagerConfiguration {
  KELVO_CLASS(UTransferManagerConfig, UTransferManagerConfiguration)

 public:
  // The events pass just the transfer handle; a listener works out progress from its byte counts,
  // transferred over total.
  FOnTransferHandleEvent OnUploadProgress;
  FOnTransferHandleEvent OnDownloadProgress;
  FOnTransferHandleEvent OnTransferStatusUpdated;
  FOnTransferHandleEvent OnTransferInitiated;
  FOnTransferErrorEvent OnTransferError;

  void OnErrorCallback(FConstTransferHandle Handle, ES3Error Error) override;
  void OnTransferInitiatedCallback(FConstTransferHandle Handle) override;
  void OnTransferStatusUpdatedCallback(FConstTransferHandle Handle) override;
  void OnDownloadProgressCallback(FConstTransferHandle Handle) override;
  void OnUploadProgressCallback(FConstTransferHandle Handle) override;
};

class UAwsTransferAsyncActionBase : public UAwsAsyncActionBase {
  KELVO_CLASS(UAwsTransferAsyncActionBase, UAwsAsyncActionBase)

 public:
  static void RegisterFunctions(UClass& Class);

  // An override must call this before it touches TransferManagerObject, which is created here.
  void Activate() override;
  void SetReadyToDestroy() override;

  // The empty bodies let a subclass override only the events it uses, while all five are bound
  // regardless.
  virtual void OnUploadProgress(FConstTransferHandle /*TransferHandle*/) {}
  virtual void OnDownloadProgress(FConstTransferHandle /*TransferHandle*/) {}
  virtual void OnTransferStatusUpdated(FConstTransferHandle /*TransferHandle*/) {}
  virtual void OnTransferInitiated(FConstTransferHandle /*TransferHandle*/) {}
  virtual void OnTransferError(FConstTransferHandle /*TransferHandle*/, ES3Error /*Error*/) {}
  // The three templates are read when the manager is created, so whatever they depend on must be
  // set before Activate.
  virtual FPutObjectRequest GetPutObjectTemplate() const;
  virtual FGetObjectRequest GetGetObjectTemplate() const;
  virtual FCreateMultipartUploadRequest GetCreateMultipartUploadTemplate() const;

 protected:
  UAwsTransferAsyncActionBase() = default;
  void CreateTransferManager();

  // Null before Activate, when there was no client, and again after SetReadyToDestroy.
  UTransferManagerObject* TransferManagerObject = nullptr;
  UTransferManagerConfig* TransferManagerConfig = nullptr;
};
