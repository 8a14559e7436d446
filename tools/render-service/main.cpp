// kelvo-render-service: the cloud render-job web API double on 127.0.0.1 over TLS.
//
//   kelvo-render-service --cert server.pem --key server.key --service-key-file FILE
//       [--link TEMPLATE] [--expect-zip FILE] [--port 0] [--record requests.jsonl]
//       [--script rules.json] [--exit-with-stdin]
//
// The service key (letters and digits, as the installation's
// RenderServiceKey holds it) is read from a file so that it never shows in
// the process list. See RenderService.h for the routes and the link template.

#include <optional>
#include <string>

#include "tools/render-service/RenderService.h"
#include "tools/service-kit/TlsService.h"

namespace {

constexpr const char* kName = "kelvo-render-service";
constexpr const char* kSynopsis =
    "--cert FILE --key FILE --service-key-file FILE [--link TEMPLATE] [--expect-zip FILE] [--port N] "
    "[--record FILE] [--script FILE] [--exit-with-stdin]";
// One chunk and its form fields.
constexpr std::size_t kMaxRequestBytes = kelvo::render_service::kMaxChunkBytes + 64 * 1024;

bool IsServiceKey(const std::string& Key) {
  if (Key.empty()) return false;
  for (const char C : Key)
    if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9'))) return false;
  return true;
}

}  // namespace

int main(int Argc, char** Argv) {
  namespace kit = kelvo::service_kit;
  kit::FServiceOptions Options;
  std::string Why;
  if (!kit::ParseServiceArguments(Argc, Argv, {"--service-key-file", "--link", "--expect-zip"}, {"--service-key-file"},
                                  Options, Why))
    return kit::Usage(kName, Why, kSynopsis);

  std::string Key;
  if (!kit::ReadSmallFile(Options.Extra["--service-key-file"], Key, 4096))
    return kit::Usage(kName, "the service key file cannot be read", kSynopsis);
  while (!Key.empty() && (Key.back() == '\n' || Key.back() == '\r')) Key.pop_back();
  if (!IsServiceKey(Key)) return kit::Usage(kName, "the service key must be letters and digits", kSynopsis);

  kelvo::render_service::FRenderService Service(Key);
  if (const auto Link = Options.Extra.find("--link"); Link != Options.Extra.end())
    Service.SetLinkTemplate(Link->second);
  if (const auto Expect = Options.Extra.find("--expect-zip"); Expect != Options.Extra.end()) {
    std::string Bytes;
    if (!kit::ReadSmallFile(Expect->second, Bytes, std::size_t(1) << 30))
      return kit::Usage(kName, "the expected zip cannot be read", kSynopsis);
    Service.SetExpectedPackage(std::move(Bytes));
  }
  if (!kit::LoadScript(Options, Service.GetRules(), Why)) return kit::Usage(kName, Why, kSynopsis);
  Service.SetRecordFile(Options.Record);

  return kit::RunTlsService(kName, Options, kMaxRequestBytes,
                            [&Service](httplib::Server& Server) { Service.Register(Server); });
}
