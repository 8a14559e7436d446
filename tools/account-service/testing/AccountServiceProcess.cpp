/*
 * Starts the account service as a child process for a test and talks to it over TLS. The
 * constructor writes certificates and the users file, launches the binary and takes the port from
 * its first output line; a step that fails leaves a reason in Error and ends the setup. After
 * that, Send carries all requests, and the control calls build on it.
 */
#include "tools/account-service/testing/AccountServiceProcess.h"

#include <fstream>
#include <string>
#include <vector>

#include <httplib.h>

namespace kelvo::test {

FAccountServiceProcess::FAccountServiceProcess(const nlohmann::json& Users) {
  const std::filesystem::path& Folder = Process.Folder();
  if (!WriteTestCertificates(Folder, Certificates)) {
    Error = "the test certificates could not be written";
    return;
  }
  const std::filesystem::path UsersFile = Folder / "users.json";
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // service reads it.
  std::ofstream(UsersFile) << Users.dump(1, '\t');
  const std::string Binary = KELVO_ACCOUNT_SERVICE_BINARY;
  // Port 0 lets the system choose, so services running side by side do not collide.
  if (!Process.Start({Binary, "--cert", Certificates.ServerCert, "--key", Certificates.ServerKey, "--users",
                      UsersFile.string(), "--port", "0", "--exit-with-stdin"})) {
    Error = "the service could not be started: " + Binary + " '" + Process.FirstLine() + "'";
    return;
  }
  const std::string& Line = Process.FirstLine();
  const std::size_t Colon = Line.rfind(':');
  if (Line.rfind("Listening on https://127.0.0.1:", 0) != 0 || Colon == std::string::npos) {
    Error = "the service did not say its port: '" + Line + "'";
    return;
  }
  Port = std::atoi(Line.c_str() + Colon + 1);
}

FString FAccountServiceProcess::BaseUrl() const { return "https://127.0.0.1:" + std::to_string(Port) + "/"; }

FAccountServiceProcess::FReply FAccountServiceProcess::Send(
    const char* Method, const char* Path, const std::string& Body,
    const std::vector<std::pair<std::string, std::string>>& Headers) const {
  httplib::SSLClient Client("127.0.0.1", Port);
  // The certificate is checked against the test's own authority, which the system does not know.
  Client.set_ca_cert_path(Certificates.CaFile.c_str());
  Client.enable_server_certificate_verification(true);
  Client.set_connection_timeout(10);
  Client.set_read_timeout(10);
  httplib::Headers Sent;
  for (const auto& [Name, Value] : Headers) Sent.emplace(Name, Value);
  // Body is ignored for GET, and any other method is sent as POST.
  const httplib::Result Result =
      std::string(Method) == "GET" ? Client.Get(Path, Sent) : Client.Post(Path, Sent, Body, "application/json");
  if (!Result) return {};
  return {Result->status, Result->body};
}

// Null stands for no answer or a status other than 200, which Script and Reset turn into false.
nlohmann::json FAccountServiceProcess::Control(const char* Method, const char* Path, const nlohmann::json& Body) const {
  const FReply Reply = Send(Method, Path, Body.dump());
  if (Reply.Status != 200) return nullptr;
  return nlohmann::json::parse(Reply.Body, nullptr, false);
}

bool FAccountServiceProcess::Script(const nlohmann::json& Rule) const {
  return !Control("POST", "/_control/script", Rule).is_null();
}

bool FAccountServiceProcess::Reset() const { return !Control("POST", "/_control/reset", {}).is_null(); }

nlohmann::json FAccountServiceProcess::Requests() const { return Control("GET", "/_control/requests", nullptr); }

}  // namespace kelvo::test
