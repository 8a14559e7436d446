/*
 * Starts the S3 server as a child process with a fresh secret and reads its port from the first
 * line it prints. Put and Get then reach it through curl, not through the client under test, so
 * tests can prepare and check objects independently. Contents pass through numbered files in the
 * process's folder, which are removed after each call.
 */
#include "engine/s3/testing/S3ServerProcess.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace kelvo::test {
namespace {

FString RandomSecret() {
  // Exactly 64 characters, matching the inclusive range 0 to 63 below; a change to one needs a
  // change to the other.
  static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::random_device Device;
  std::uniform_int_distribution<int> Pick(0, 63);
  FString Secret;
  for (int I = 0; I < 40; ++I) Secret += Alphabet[Pick(Device)];
  return Secret;
}

// Percent-encodes a key byte by byte but keeps slashes, so "a b/c+.glb" becomes "a%20b/c%2B.glb".
// The bytes are taken as unsigned because isalnum is undefined for negative values and %02X would
// print more than two digits.
std::string Encode(const FString& Key) {
  std::string Out;
  for (unsigned char C : Key) {
    if (std::isalnum(C) || C == '-' || C == '_' || C == '.' || C == '~' || C == '/') {
      Out += static_cast<char>(C);
    } else {
      char Hex[4];
      std::snprintf(Hex, sizeof Hex, "%%%02X", C);
      Out += Hex;
    }
  }
  return Out;
}

}  // namespace

// On failure this returns with Port still 0, so IsRunning is false and GetError holds the reason;
// nothing is thrown here.
FS3ServerProcess::FS3ServerProcess(std::initializer_list<const char*> Buckets) : Secret(RandomSecret()) {
  std::error_code Ignored;
  std::filesystem::create_directories(Process.Folder() / "data", Ignored);
  std::vector<std::string> Args = {"node", std::string(KELVO_S3_SERVER_DIR) + "/serve.js",
                                   (Process.Folder() / "data").string()};
  for (const char* Bucket : Buckets) Args.emplace_back(Bucket);
  if (!Process.Start(std::move(Args), {std::string("S3_SERVER_ACCESS_KEY_ID=") + AccessKeyId,
                                       "S3_SERVER_SECRET_ACCESS_KEY=" + Secret})) {
    Error =
        "the S3 server did not start (scripts/install-deps installs node and s3rver): '" + Process.FirstLine() + "'";
    return;
  }
  if (Process.FirstLine().rfind("port ", 0) != 0) {
    Error = "the S3 server did not say its port: '" + Process.FirstLine() + "'";
    return;
  }
  // Skips the five characters of "port ", so "port 4568" gives 4568.
  Port = std::atoi(Process.FirstLine().c_str() + 5);
}

FString FS3ServerProcess::Endpoint() const { return "http://127.0.0.1:" + std::to_string(Port); }

bool FS3ServerProcess::Curl(std::vector<std::string> Args, const FString& Bucket, const FString& Key) const {
  // With -f an HTTP error becomes a failing exit code, which is how Put and Get learn of it.
  // --path-as-is stops curl from folding dot segments, so the key is requested as encoded.
  std::vector<std::string> Command = {"curl",
                                      "-sSf",
                                      "--path-as-is",
                                      "--aws-sigv4",
                                      "aws:amz:us-east-1:s3",
                                      "-u",
                                      std::string(AccessKeyId) + ":" + Secret,
                                      "-H",
                                      "x-amz-content-sha256: UNSIGNED-PAYLOAD"};
  Command.insert(Command.end(), Args.begin(), Args.end());
  Command.push_back(Endpoint() + "/" + Bucket + "/" + Encode(Key));
  return RunProgram(std::move(Command));
}

bool FS3ServerProcess::Put(const FString& Bucket, const FString& Key, const FString& Content) const {
  static int Counter = 0;
  const std::filesystem::path File = Process.Folder() / ("put-" + std::to_string(Counter++));
  // The temporary stream is closed at the end of this statement, so the content is on disk before
  // curl reads it.
  std::ofstream(File, std::ios::binary) << Content;
  const bool bOk = Curl({"-o", "/dev/null", "-T", File.string()}, Bucket, Key);
  std::error_code Ignored;
  std::filesystem::remove(File, Ignored);
  return bOk;
}

bool FS3ServerProcess::Get(const FString& Bucket, const FString& Key, FString& OutContent) const {
  static int Counter = 0;
  const std::filesystem::path File = Process.Folder() / ("get-" + std::to_string(Counter++));
  const bool bOk = Curl({"-o", File.string()}, Bucket, Key);
  // OutContent is written only on success; after a failure the caller's string is unchanged.
  if (bOk) {
    std::ifstream Stream(File, std::ios::binary);
    std::stringstream Buffer;
    Buffer << Stream.rdbuf();
    OutContent = Buffer.str();
  }
  std::error_code Ignored;
  std::filesystem::remove(File, Ignored);
  return bOk;
}

}  // namespace kelvo::test
