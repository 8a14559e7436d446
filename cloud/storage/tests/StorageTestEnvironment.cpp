/*
 * Builds and tears down the surroundings of a storage test. The constructor redirects the
 * temporary folder, starts the S3 server, publishes its buckets, keys and endpoint as environment
 * variables and only then starts the engine. The tests reach the cloud subsystem through the
 * engine's game instance. These variables belong to the whole process, so two environments alive
 * at once would overwrite each other's settings.
 */
#include "cloud/storage/tests/StorageTestEnvironment.h"

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "engine/s3/tests/S3TestSupport.h"
#include "session/InstallationSettings.h"

namespace kelvo::test {
namespace {

// The user's temporary folder is computed once per process: one private
// parent for the whole process, removed at its end.
void UsePrivateTempParent() {
  static const std::filesystem::path Parent = [] {
    // Has to be read before TMPDIR is set, because temp_directory_path follows that variable.
    const std::filesystem::path Path =
        std::filesystem::temp_directory_path() / ("kelvo-storage-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Path);
    ::setenv("TMPDIR", Path.c_str(), 1);
    std::atexit([] {
      std::error_code Ignored;
      std::filesystem::remove_all(Parent, Ignored);
    });
    return Path;
  }();
}

}  // namespace

FStorageTestEnvironment::FStorageTestEnvironment() {
  UsePrivateTempParent();
  // The server comes before the settings, since its secret key and endpoint are read from it
  // below.
  S3 = std::make_unique<FS3ServerProcess>(std::initializer_list<const char*>{kUserDataBucket, kContentBucket});
  ::unsetenv(FInstallationSettings::SettingsFileVariable);
  ::setenv(FInstallationSettings::StorageUserDataBucketVariable, kUserDataBucket, 1);
  ::setenv(FInstallationSettings::StorageContentBucketVariable, kContentBucket, 1);
  ::setenv(FInstallationSettings::StorageAccessKeyIdVariable, FS3ServerProcess::AccessKeyId, 1);
  ::setenv(FInstallationSettings::StorageSecretAccessKeyVariable, S3->SecretKey().c_str(), 1);
  SetEndpoint(S3->Endpoint());
  // Last, so that the modules find the complete settings when they start.
  Engine = std::make_unique<FKelvoTestEngine>();
}

FStorageTestEnvironment::~FStorageTestEnvironment() {
  // Without this reset the engine would be destroyed only after the body had unset the variables;
  // now it shuts down while server and settings still exist.
  Engine.reset();
  for (const char* Name :
       {FInstallationSettings::StorageUserDataBucketVariable, FInstallationSettings::StorageContentBucketVariable,
        FInstallationSettings::StorageAccessKeyIdVariable, FInstallationSettings::StorageSecretAccessKeyVariable,
        FInstallationSettings::StorageEndpointVariable})
    ::unsetenv(Name);
}

// The order matters: the game instance is asked for only once the engine has started.
bool FStorageTestEnvironment::IsReady() const { return S3->IsRunning() && Engine->Started() && Cloud(); }

// Checks in the same order as IsReady, so the first obstacle is named. The last text is also what
// a ready environment would return, so ask only after IsReady was false.
FString FStorageTestEnvironment::Problem() const {
  if (!S3->IsRunning()) return S3->GetError();
  if (!Engine->Started()) return Engine->GetStartError();
  return "no cloud subsystem";
}

UGameInstance* FStorageTestEnvironment::GameInstance() const { return Engine->GetLoop().GetGameInstance(); }

UKelvoCloudSubsystem* FStorageTestEnvironment::Cloud() const {
  UGameInstance* Instance = GameInstance();
  return Instance ? Instance->GetSubsystem<UKelvoCloudSubsystem>() : nullptr;
}

// Const because it changes the process environment and not this object. Tests call it with the
// engine already running, just before the operation that should use the new endpoint.
void FStorageTestEnvironment::SetEndpoint(const FString& Endpoint) const {
  ::setenv(FInstallationSettings::StorageEndpointVariable, Endpoint.c_str(), 1);
}

bool FStorageTestEnvironment::Pump(const std::function<bool()>& Done) { return PumpUntil(Done); }

}  // namespace kelvo::test
