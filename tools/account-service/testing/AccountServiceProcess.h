#pragma once
// Runs kelvo-account-service for a test: fresh test certificates, a users
// file, the process on a port of the system's choice, and a client for its
// control routes. The process ends with the object (and with the test
// process, through its standard input).

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/String.h"
#include "engine/core/testing/ServiceProcess.h"
#include "engine/http/tests/TestCertificates.h"

namespace kelvo::test {

class FAccountServiceProcess {
 public:
  // Users as the service's users file holds them ({"users": [...]}).
  explicit FAccountServiceProcess(const nlohmann::json& Users);
  FAccountServiceProcess(const FAccountServiceProcess&) = delete;
  FAccountServiceProcess& operator=(const FAccountServiceProcess&) = delete;

  // Whether the service runs; otherwise GetError says why.
  bool Started() const { return Port > 0; }
  const FString& GetError() const { return Error; }
  int GetPort() const { return Port; }
  // "https://127.0.0.1:<port>/": what AccountApiBaseUrl names.
  FString BaseUrl() const;
  // The test authority that signed the service's certificate.
  const FString& CaFile() const { return Certificates.CaFile; }

  struct FReply {
    int Status = 0;  // 0: no reply
    std::string Body;
  };
  // One request to the service, over TLS checked against the test authority.
  FReply Send(const char* Method, const char* Path, const std::string& Body,
              const std::vector<std::pair<std::string, std::string>>& Headers = {}) const;

  // Control routes; false or null when the service did not answer.
  bool Script(const nlohmann::json& Rule) const;
  bool Reset() const;
  nlohmann::json Requests() const;

 private:
  nlohmann::json Control(const char* Method, const char* Path, const nlohmann::json& Body) const;

  FServiceProcess Process{"account-service"};
  FTestCertificates Certificates;
  int Port = 0;
  FString Error;
};

}  // namespace kelvo::test
