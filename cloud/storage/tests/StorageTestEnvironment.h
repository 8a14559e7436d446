#pragma once
// What the storage tests share: the local S3 server with the two buckets,
// the installation's storage settings pointing at it, a private temporary
// folder for the process, and the engine with the game and cloud modules.

#include <functional>
#include <memory>

#include "cloud/storage/KelvoCloudSubsystem.h"
#include "engine/s3/testing/S3ServerProcess.h"
#include "session/tests/KelvoTestEngine.h"

namespace kelvo::test {

inline constexpr const char* kUserDataBucket = "user-data";
inline constexpr const char* kContentBucket = "content";

class FStorageTestEnvironment {
 public:
  FStorageTestEnvironment();
  ~FStorageTestEnvironment();

  bool IsReady() const;
  FString Problem() const;
  FS3ServerProcess& Server() { return *S3; }
  UGameInstance* GameInstance() const;
  UKelvoCloudSubsystem* Cloud() const;
  // Points the storage settings somewhere else (the failure double).
  void SetEndpoint(const FString& Endpoint) const;
  // Runs the game thread until Done holds; false after a generous guard.
  static bool Pump(const std::function<bool()>& Done);

 private:
  std::unique_ptr<FS3ServerProcess> S3;
  std::unique_ptr<FKelvoTestEngine> Engine;
};

}  // namespace kelvo::test
