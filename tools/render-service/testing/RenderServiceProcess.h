#pragma once
// Runs kelvo-render-service for a test: fresh certificates, a service key
// file, the process on a port of the system's choice, and a client for its
// routes (tools/service-kit/testing/ServiceProcess.h).

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/String.h"
#include "tools/service-kit/testing/ServiceProcess.h"

namespace kelvo::test {

class FRenderServiceProcess {
 public:
  // The service answers requests that carry this key.
  explicit FRenderServiceProcess(const std::string& ServiceKey);

  bool Started() const { return Process.Started(); }
  const FString& GetError() const { return Process.GetError(); }
  // "https://127.0.0.1:<port>": what RenderServiceBaseUrl names.
  FString BaseUrl() const { return Process.Origin(); }
  const FString& CaFile() const { return Process.CaFile(); }
  const FTlsServiceProcess& Get() const { return Process; }

  bool Script(const nlohmann::json& Rule) const { return Process.Script(Rule); }
  bool Reset() const { return Process.Reset(); }
  nlohmann::json Requests() const { return Process.Requests(); }
  nlohmann::json Jobs() const { return Process.Control("GET", "/_control/jobs"); }
  // The package every release is compared with; empty stops comparing.
  bool Expect(const std::string& ZipFile) const;
  bool SetLink(const std::string& Template) const;

 private:
  FTlsServiceProcess Process;
};

}  // namespace kelvo::test
