#pragma once
// Helpers of the storage tests: driving the game thread until a completion
// has arrived, and a client for a local server.

#include <chrono>
#include <functional>
#include <thread>

#include "engine/framework/GameThreadQueue.h"
#include "engine/s3/S3ClientObject.h"

namespace kelvo::test {

// Runs the game thread's queue until `Done` holds. False when it does not
// within a generous guard, so that a lost completion fails instead of hanging.
inline bool PumpUntil(const std::function<bool()>& Done, std::chrono::seconds Guard = std::chrono::seconds(30)) {
  const auto Deadline = std::chrono::steady_clock::now() + Guard;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > Deadline) return false;
    if (FGameThreadQueue::Get().Drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline US3ClientObject* MakeTestClient(const FString& Endpoint, const FString& KeyId, const FString& Secret,
                                       int32 StallMs = 3000) {
  FAWSClientConfiguration Config;
  Config.endpointOverride = Endpoint;
  Config.maxConnections = 1;
  Config.requestTimeoutMs = StallMs;
  Config.enableTcpKeepAlive = false;
  return US3ClientObject::CreateS3Object({KeyId, Secret, {}, {}}, Config, EAWSPayloadSigningPolicy::Never, true,
                                         EAWSUSEast1RegionalEndpointOption::NOT_SET);
}

}  // namespace kelvo::test
