#pragma once
// Runs one of the local service doubles for a test: fresh test certificates
// in a folder of its own, the process on a port of the system's choice, and
// a client for its routes. The process ends with the object (and with the
// test process, through its standard input).

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/String.h"
#include "engine/core/testing/ServiceProcess.h"
#include "engine/http/tests/TestCertificates.h"

namespace kelvo::test {

class FTlsServiceProcess {
 public:
  // Writes the service's own files into Folder and gives its own arguments.
  using FPrepare = std::function<std::vector<std::string>(const std::filesystem::path& Folder)>;

  FTlsServiceProcess(std::string Binary, const std::string& Name, const FPrepare& Prepare);

  // Whether the service runs; otherwise GetError says why.
  bool Started() const { return Port > 0; }
  const FString& GetError() const { return Error; }
  int GetPort() const { return Port; }
  // "https://127.0.0.1:<port>", without a trailing "/".
  FString Origin() const;
  // The test authority that signed the service's certificate.
  const FString& CaFile() const { return Certificates.CaFile; }
  const std::filesystem::path& GetFolder() const { return Process.Folder(); }

  struct FReply {
    int Status = 0;  // 0: no reply
    std::string Body;
  };
  // One request to the service, over TLS checked against the test authority;
  // a null ContentType sends none.
  FReply Send(const char* Method, const std::string& Path, const std::string& Body,
              const std::vector<std::pair<std::string, std::string>>& Headers = {},
              const char* ContentType = "application/json") const;

  // Control routes under "/_control/"; null when the service did not answer 200.
  nlohmann::json Control(const char* Method, const std::string& Path, const nlohmann::json& Body = nullptr) const;
  bool Script(const nlohmann::json& Rule) const { return !Control("POST", "/_control/script", Rule).is_null(); }
  bool Reset() const { return !Control("POST", "/_control/reset", nlohmann::json::object()).is_null(); }
  nlohmann::json Requests() const { return Control("GET", "/_control/requests"); }

 private:
  FServiceProcess Process;
  FTestCertificates Certificates;
  int Port = 0;
  FString Error;
};

}  // namespace kelvo::test
