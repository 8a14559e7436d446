#pragma once
// Runs kelvo-account-service for a test: fresh certificates, a users file,
// the process on a port of the system's choice, and a client for its control
// routes (tools/service-kit/testing/ServiceProcess.h).

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/String.h"
#include "tools/service-kit/testing/ServiceProcess.h"

namespace kelvo::test {

class FAccountServiceProcess {
 public:
  // Users as the service's users file holds them ({"users": [...]}).
  explicit FAccountServiceProcess(const nlohmann::json& Users);

  bool Started() const { return Process.Started(); }
  const FString& GetError() const { return Process.GetError(); }
  int GetPort() const { return Process.GetPort(); }
  // "https://127.0.0.1:<port>/": what AccountApiBaseUrl names.
  FString BaseUrl() const { return Process.Origin() + "/"; }
  // The test authority that signed the service's certificate.
  const FString& CaFile() const { return Process.CaFile(); }

  using FReply = FTlsServiceProcess::FReply;
  FReply Send(const char* Method, const char* Path, const std::string& Body,
              const std::vector<std::pair<std::string, std::string>>& Headers = {}) const {
    return Process.Send(Method, Path, Body, Headers);
  }

  // Control routes; false or null when the service did not answer.
  bool Script(const nlohmann::json& Rule) const { return Process.Script(Rule); }
  bool Reset() const { return Process.Reset(); }
  nlohmann::json Requests() const { return Process.Requests(); }

 private:
  FTlsServiceProcess Process;
};

}  // namespace kelvo::test
