// kelvo-account-service: the account web API double on 127.0.0.1 over TLS.
//
//   kelvo-account-service --cert server.pem --key server.key --users users.json
//       [--port 0] [--record requests.jsonl] [--script rules.json] [--exit-with-stdin]
//
// Prints "Listening on https://127.0.0.1:<port>/" once it accepts connections
// (with --port 0 the system picks the port). --script names a JSON array of
// failure rules (see AccountService.h). --exit-with-stdin ends the service
// when its standard input closes, so that a test that dies takes it along.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "tools/account-service/AccountService.h"

namespace {

struct FOptions {
  std::string Cert;
  std::string Key;
  std::string Users;
  std::string Record;
  std::string Script;
  int Port = 0;
  bool bExitWithStdin = false;
};

constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;
constexpr std::size_t kMaxRequestBytes = 8 * 1024 * 1024;

bool ReadFile(const std::string& Path, std::string& Out) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  std::ostringstream Text;
  Text << In.rdbuf();
  Out = Text.str();
  return Out.size() <= kMaxFileBytes;
}

int Usage(const char* Why) {
  std::fprintf(stderr, "kelvo-account-service: %s\n", Why);
  std::fprintf(stderr,
               "usage: kelvo-account-service --cert FILE --key FILE --users FILE [--port N] [--record FILE] "
               "[--script FILE] [--exit-with-stdin]\n");
  return 2;
}

bool ParseArguments(int Argc, char** Argv, FOptions& Options, std::string& Why) {
  for (int Index = 1; Index < Argc; ++Index) {
    const std::string Arg = Argv[Index];
    if (Arg == "--exit-with-stdin") {
      Options.bExitWithStdin = true;
      continue;
    }
    if (Index + 1 >= Argc) {
      Why = "missing value after " + Arg;
      return false;
    }
    const std::string Value = Argv[++Index];
    if (Arg == "--cert")
      Options.Cert = Value;
    else if (Arg == "--key")
      Options.Key = Value;
    else if (Arg == "--users")
      Options.Users = Value;
    else if (Arg == "--record")
      Options.Record = Value;
    else if (Arg == "--script")
      Options.Script = Value;
    else if (Arg == "--port") {
      try {
        Options.Port = std::stoi(Value);
      } catch (...) {
        Options.Port = -1;
      }
      if (Options.Port < 0 || Options.Port > 65535) {
        Why = "--port needs a number from 0 to 65535";
        return false;
      }
    } else {
      Why = "unknown option " + Arg;
      return false;
    }
  }
  if (Options.Cert.empty() || Options.Key.empty() || Options.Users.empty()) {
    Why = "--cert, --key and --users are required";
    return false;
  }
  return true;
}

}  // namespace

int main(int Argc, char** Argv) {
  FOptions Options;
  std::string Why;
  if (!ParseArguments(Argc, Argv, Options, Why)) return Usage(Why.c_str());

  kelvo::account_service::FAccountService Service;
  std::string Text;
  if (!ReadFile(Options.Users, Text)) return Usage("the users file cannot be read");
  if (!Service.LoadUsers(Text, Why)) return Usage(Why.c_str());
  if (!Options.Script.empty()) {
    if (!ReadFile(Options.Script, Text)) return Usage("the script file cannot be read");
    const nlohmann::json Rules = nlohmann::json::parse(Text, nullptr, false);
    if (!Rules.is_array()) return Usage("the script file must hold a JSON array of rules");
    for (const nlohmann::json& Entry : Rules) {
      kelvo::account_service::FFailureRule Rule;
      if (!kelvo::account_service::ParseRule(Entry, Rule, Why)) return Usage(Why.c_str());
      Service.AddRule(std::move(Rule));
    }
  }
  Service.SetRecordFile(Options.Record);

  httplib::SSLServer Server(Options.Cert.c_str(), Options.Key.c_str());
  if (!Server.is_valid()) return Usage("the certificate or the key cannot be used");
  Server.set_payload_max_length(kMaxRequestBytes);
  Server.set_read_timeout(10);
  Service.Register(Server);

  int Port = Options.Port;
  if (Port == 0) {
    Port = Server.bind_to_any_port("127.0.0.1");
    if (Port <= 0) return Usage("no port could be bound on 127.0.0.1");
  } else if (!Server.bind_to_port("127.0.0.1", Port)) {
    return Usage("the port cannot be bound on 127.0.0.1");
  }

  std::thread StdinWatch;
  if (Options.bExitWithStdin) {
    StdinWatch = std::thread([&Server] {
      char Buffer[256];
      while (std::fread(Buffer, 1, sizeof Buffer, stdin) > 0) {
      }
      Server.stop();
    });
  }
  std::printf("Listening on https://127.0.0.1:%d/\n", Port);
  std::fflush(stdout);
  const bool bListened = Server.listen_after_bind();
  if (StdinWatch.joinable()) {
    // stdin is closed or the server failed; either way the watcher ends with stdin.
    if (!bListened) std::fclose(stdin);
    StdinWatch.detach();
  }
  return bListened ? 0 : 1;
}
