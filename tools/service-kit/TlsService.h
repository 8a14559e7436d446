#pragma once
// What the local service doubles share around their routes: the command line
// every one of them takes, a record of the requests they were sent, and a
// TLS server bound to 127.0.0.1 only.
//
//   --cert FILE --key FILE [--port N] [--record FILE] [--script FILE] [--exit-with-stdin]
//
// and the options a service adds, each followed by a value. The service
// prints "Listening on https://127.0.0.1:<port>/" once it accepts
// connections; --exit-with-stdin ends it when its standard input closes, so
// that a test that dies takes it along.

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tools/service-kit/FailureRules.h"

namespace kelvo::service_kit {

struct FServiceOptions {
  std::string Cert;
  std::string Key;
  std::string Record;
  std::string Script;
  int Port = 0;
  bool bExitWithStdin = false;
  // The service's own options, by name ("--users"), when given.
  std::map<std::string, std::string> Extra;
};

// False with a reason on an unknown or incomplete option. Required names
// extra options that must be given.
bool ParseServiceArguments(int Argc, char** Argv, const std::vector<std::string>& ExtraOptions,
                           const std::vector<std::string>& Required, FServiceOptions& Options, std::string& Why);

// The whole file, when it can be read and is not larger than MaxBytes.
bool ReadSmallFile(const std::string& Path, std::string& Out, std::size_t MaxBytes = 16 * 1024 * 1024);

// The rules of --script, when given.
bool LoadScript(const FServiceOptions& Options, FFailureRules& Rules, std::string& Why);

// Prints the reason and the usage line to standard error; returns 2.
int Usage(const char* Service, const std::string& Why, const char* Synopsis);

// Requests as a service recorded them: the newest 10,000 in memory, and each
// one as a JSON line in the file of --record.
class FRequestLog {
 public:
  void SetFile(std::string Path);
  void Add(nlohmann::json Entry);
  nlohmann::json All();
  void Clear();

 private:
  std::mutex Mutex;
  nlohmann::json Entries = nlohmann::json::array();
  std::string File;
};

// Answers with the service's refusal shape, {"message": {"message": text}}.
void Refuse(httplib::Response& Res, int Status, const std::string& Text);
void ReplyJson(httplib::Response& Res, int Status, const nlohmann::json& Body);

// Serves on 127.0.0.1 over TLS until stopped; Register adds the routes. The
// process's exit code: 0 after a clean stop, 1 when listening failed, 2 when
// the certificate, key or port cannot be used.
int RunTlsService(const char* Service, const FServiceOptions& Options, std::size_t MaxRequestBytes,
                  const std::function<void(httplib::Server&)>& Register);

}  // namespace kelvo::service_kit
