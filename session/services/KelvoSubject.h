#pragma once
// What the hub asks of the subject actor that holds the imported model. The
// model module's ASubjectActor implements it and is handed to the hub with
// SetCurrentSubject.

#include "engine/core/String.h"

class ASubjectActor;

class IKelvoSubject {
 public:
  virtual ~IKelvoSubject() = default;

  // The actor itself, for the events and the content that know it by class.
  virtual ASubjectActor* AsSubjectActor() = 0;
  virtual FString GetModelFileName() const = 0;
  // Imports the model file (an empty name asks the user for one); returns
  // the file imported, empty when none was.
  virtual FString ImportScene(FString FileName, bool bReimport) = 0;
  virtual bool GetIsSmartOrigin() const = 0;
  virtual void SetRunningCloudMachine(bool bRunningCloudMachine) = 0;
};
