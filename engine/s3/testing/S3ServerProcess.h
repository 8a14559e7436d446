#pragma once
// The local S3 server (s3rver through tools/s3-server/serve.js) on 127.0.0.1
// and a free port, for the life of the object (tests only). It checks the
// request signatures against its one key pair and stops when this process
// closes its standard input, so it never outlives the test.

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/String.h"
#include "engine/core/testing/ServiceProcess.h"

namespace kelvo::test {

class FS3ServerProcess {
 public:
  static constexpr const char* AccessKeyId = "AKIAKELVOTESTKEY0001";

  explicit FS3ServerProcess(std::initializer_list<const char*> Buckets);
  FS3ServerProcess(const FS3ServerProcess&) = delete;
  FS3ServerProcess& operator=(const FS3ServerProcess&) = delete;

  bool IsRunning() const { return Port > 0; }
  // Why it did not start.
  const FString& GetError() const { return Error; }
  // "http://127.0.0.1:<port>".
  FString Endpoint() const;
  const FString& SecretKey() const { return Secret; }

  // Stores an object directly, signed like the kit's own requests (with curl).
  bool Put(const FString& Bucket, const FString& Key, const FString& Content) const;
  // The object's bytes; false when it is not there.
  bool Get(const FString& Bucket, const FString& Key, FString& OutContent) const;

 private:
  // One request signed like the kit's own, by curl.
  bool Curl(std::vector<std::string> Args, const FString& Bucket, const FString& Key) const;

  FServiceProcess Process{"s3-server"};
  FString Secret;
  FString Error;
  int Port = 0;
};

}  // namespace kelvo::test
