/*
 * Starts a service binary with fresh certificates and talks to it over verified TLS. The
 * constructor stops at the first step that fails and leaves the reason in Error, so a test should
 * check that the service started before sending. On success the port is taken from the service's
 * first line of output, and Send opens a new connection to it for each request, those of Control
 * included.
 */
#include "tools/service-kit/testing/ServiceProcess.h"

#include <cstdlib>

#include <httplib.h>

namespace kelvo::test {

FTlsServiceProcess::FTlsServiceProcess(std::string Binary, const std::string& Name, const FPrepare& Prepare)
    : Process(Name) {
  if (!WriteTestCertificates(Process.Folder(), Certificates)) {
    Error = "the test certificates could not be written";
    return;
  }
  std::vector<std::string> Args = {
      std::move(Binary), "--cert", Certificates.ServerCert, "--key", Certificates.ServerKey,
      "--port",          "0",      "--exit-with-stdin"};
  // The folder already holds the certificates at this point, so Prepare can put its own files
  // beside them and name them in the arguments it returns.
  if (Prepare)
    for (std::string& Arg : Prepare(Process.Folder())) Args.push_back(std::move(Arg));
  // Copied because Args is moved into Start before the error text needs the name.
  const std::string Program = Args[0];
  if (!Process.Start(std::move(Args))) {
    Error = "the service could not be started: " + Program;
    return;
  }
  const std::string& Line = Process.FirstLine();
  // In a line that ends with :43121/ the last colon stands before the port, and atoi stops at the
  // slash.
  const std::size_t Colon = Line.rfind(':');
  if (Line.rfind("Listening on https://127.0.0.1:", 0) != 0 || Colon == std::string::npos) {
    Error = "the service did not say its port: '" + Line + "'";
    return;
  }
  Port = std::atoi(Line.c_str() + Colon + 1);
}

FString FTlsServiceProcess::Origin() const { return "https://127.0.0.1:" + std::to_string(Port); }

FTlsServiceProcess::FReply FTlsServiceProcess::Send(const char* Method, const std::string& Path,
                                                    const std::string& Body,
                                                    const std::vector<std::pair<std::string, std::string>>& Headers,
                                                    const char* ContentType) const {
  httplib::SSLClient Client("127.0.0.1", Port);
  Client.set_ca_cert_path(Certificates.CaFile.c_str());
  Client.enable_server_certificate_verification(true);
  Client.set_connection_timeout(10);
  Client.set_read_timeout(10);
  httplib::Request Request;
  Request.method = Method;
  Request.path = Path;
  for (const auto& [Name, Value] : Headers) Request.headers.emplace(Name, Value);
  if (Request.method != "GET") {
    // Without a type the request carries no Content-Type header at all.
    if (ContentType) Request.headers.emplace("Content-Type", ContentType);
    Request.body = Body;
  }
  const httplib::Result Result = Client.send(Request);
  if (!Result) return {};
  return {Result->status, Result->body};
}

nlohmann::json FTlsServiceProcess::Control(const char* Method, const std::string& Path,
                                           const nlohmann::json& Body) const {
  const FReply Reply = Send(Method, Path, Body.dump());
  // Null means the request failed; a 200 with a body that is not JSON gives a discarded value,
  // which is not null.
  if (Reply.Status != 200) return nullptr;
  return nlohmann::json::parse(Reply.Body, nullptr, false);
}

}  // namespace kelvo::test
