// kelvo-account-service: the account web API double on 127.0.0.1 over TLS.
//
//   kelvo-account-service --cert server.pem --key server.key --users users.json
//       [--port 0] [--record requests.jsonl] [--script rules.json] [--exit-with-stdin]
//
// Prints "Listening on https://127.0.0.1:<port>/" once it accepts connections
// (with --port 0 the system picks the port). --script names a JSON array of
// failure rules (see tools/service-kit/FailureRules.h). --exit-with-stdin
// ends the service when its standard input closes, so that a test that dies
// takes it along.

#include <string>

#include "tools/account-service/AccountService.h"
#include "tools/service-kit/TlsService.h"

namespace {

constexpr const char* kName = "kelvo-account-service";
constexpr const char* kSynopsis =
    "--cert FILE --key FILE --users FILE [--port N] [--record FILE] [--script FILE] [--exit-with-stdin]";
constexpr std::size_t kMaxRequestBytes = 8 * 1024 * 1024;

}  // namespace

int main(int Argc, char** Argv) {
  namespace kit = kelvo::service_kit;
  kit::FServiceOptions Options;
  std::string Why;
  if (!kit::ParseServiceArguments(Argc, Argv, {"--users"}, {"--users"}, Options, Why))
    return kit::Usage(kName, Why, kSynopsis);

  kelvo::account_service::FAccountService Service;
  std::string Text;
  if (!kit::ReadSmallFile(Options.Extra["--users"], Text))
    return kit::Usage(kName, "the users file cannot be read", kSynopsis);
  if (!Service.LoadUsers(Text, Why)) return kit::Usage(kName, Why, kSynopsis);
  if (!kit::LoadScript(Options, Service.GetRules(), Why)) return kit::Usage(kName, Why, kSynopsis);
  Service.SetRecordFile(Options.Record);

  return kit::RunTlsService(kName, Options, kMaxRequestBytes,
                            [&Service](httplib::Server& Server) { Service.Register(Server); });
}
