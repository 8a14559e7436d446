/*
 * Carries a local service from its command line to its exit code. Arguments are parsed into
 * options, the script file fills the failure rules, and the server is built from the certificate
 * and key, given its routes, bound and only then announced on standard output. A parent process
 * can read the port from that line and may end the service by closing its standard input. The
 * request log is separate state behind its own mutex, so threads may add to it while others take
 * copies.
 */
#include "tools/service-kit/TlsService.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace kelvo::service_kit {
namespace {
// The oldest requests are forgotten beyond this many.
constexpr std::size_t kMaxRecordedRequests = 10'000;
}  // namespace

// A later option overwrites an earlier one of the same name. A name in Required must be in
// ExtraOptions too, or it is refused as unknown before the final check.
bool ParseServiceArguments(int Argc, char** Argv, const std::vector<std::string>& ExtraOptions,
                           const std::vector<std::string>& Required, FServiceOptions& Options, std::string& Why) {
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
    if (Arg == "--cert") {
      Options.Cert = Value;
    } else if (Arg == "--key") {
      Options.Key = Value;
    } else if (Arg == "--record") {
      Options.Record = Value;
    } else if (Arg == "--script") {
      Options.Script = Value;
    } else if (Arg == "--port") {
      try {
        std::size_t Used = 0;
        Options.Port = std::stoi(Value, &Used);
        // For 80x, stoi gives 80 with Used at 2 of 3 characters, so the port is refused. Text that
        // does not start with a number, or a number too large for int, throws and ends the same
        // way.
        if (Used != Value.size()) Options.Port = -1;
      } catch (...) {
        Options.Port = -1;
      }
      if (Options.Port < 0 || Options.Port > 65535) {
        Why = "--port needs a number from 0 to 65535";
        return false;
      }
    } else if (std::find(ExtraOptions.begin(), ExtraOptions.end(), Arg) != ExtraOptions.end()) {
      Options.Extra[Arg] = Value;
    } else {
      Why = "unknown option " + Arg;
      return false;
    }
  }
  if (Options.Cert.empty() || Options.Key.empty()) {
    Why = "--cert and --key are required";
    return false;
  }
  for (const std::string& Name : Required) {
    // Only presence counts here: an extra option given with an empty value passes, while an empty
    // --cert or --key does not.
    if (!Options.Extra.contains(Name)) {
      Why = Name + " is required";
      return false;
    }
  }
  return true;
}

bool ReadSmallFile(const std::string& Path, std::string& Out, std::size_t MaxBytes) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  std::ostringstream Text;
  Text << In.rdbuf();
  Out = Text.str();
  // An empty file is a success with an empty Out. The size is checked after reading, so Out may
  // hold an oversized text when this returns false.
  return !In.bad() && Out.size() <= MaxBytes;
}

bool LoadScript(const FServiceOptions& Options, FFailureRules& Rules, std::string& Why) {
  if (Options.Script.empty()) return true;
  std::string Text;
  if (!ReadSmallFile(Options.Script, Text)) {
    Why = "the script file cannot be read";
    return false;
  }
  // Parsing without exceptions gives a discarded value for broken JSON; it is no array, so AddAll
  // refuses it, and its reason is put behind the prefix.
  if (!Rules.AddAll(nlohmann::json::parse(Text, nullptr, false), Why)) {
    Why = "the script file must hold a JSON array of rules: " + Why;
    return false;
  }
  return true;
}

int Usage(const char* Service, const std::string& Why, const char* Synopsis) {
  std::fprintf(stderr, "%s: %s\n", Service, Why.c_str());
  std::fprintf(stderr, "usage: %s %s\n", Service, Synopsis);
  return 2;
}

void FRequestLog::SetFile(std::string Path) {
  const std::lock_guard Lock(Mutex);
  File = std::move(Path);
}

void FRequestLog::Add(nlohmann::json Entry) {
  const std::lock_guard Lock(Mutex);
  if (!File.empty()) {
    // Opened anew for each entry, so the line is written out when Out closes and the file can be
    // read while the service runs.
    std::ofstream Out(File, std::ios::app);
    Out << Entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  }
  if (Entries.size() >= kMaxRecordedRequests) Entries.erase(Entries.begin());
  Entries.push_back(std::move(Entry));
}

nlohmann::json FRequestLog::All() {
  const std::lock_guard Lock(Mutex);
  return Entries;
}

void FRequestLog::Clear() {
  const std::lock_guard Lock(Mutex);
  Entries = nlohmann::json::array();
}

void ReplyJson(httplib::Response& Res, int Status, const nlohmann::json& Body) {
  Res.status = Status;
  // Recorded bytes need not be UTF-8; they are shown, not kept, here.
  Res.set_content(Body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

void Refuse(httplib::Response& Res, int Status, const std::string& Text) {
  ReplyJson(Res, Status, nlohmann::json{{"message", nlohmann::json{{"message", Text}}}});
}

int RunTlsService(const char* Service, const FServiceOptions& Options, std::size_t MaxRequestBytes,
                  const std::function<void(httplib::Server&)>& Register) {
  httplib::SSLServer Server(Options.Cert.c_str(), Options.Key.c_str());
  if (!Server.is_valid()) {
    std::fprintf(stderr, "%s: the certificate or the key cannot be used\n", Service);
    return 2;
  }
  Server.set_payload_max_length(MaxRequestBytes);
  Server.set_read_timeout(10);
  Register(Server);

  int Port = Options.Port;
  if (Port == 0) {
    Port = Server.bind_to_any_port("127.0.0.1");
    if (Port <= 0) {
      std::fprintf(stderr, "%s: no port could be bound on 127.0.0.1\n", Service);
      return 2;
    }
  } else if (!Server.bind_to_port("127.0.0.1", Port)) {
    std::fprintf(stderr, "%s: the port cannot be bound on 127.0.0.1\n", Service);
    return 2;
  }

  std::thread StdinWatch;
  if (Options.bExitWithStdin) {
    StdinWatch = std::thread([&Server] {
      char Buffer[256];
      while (std::fread(Buffer, 1, sizeof Buffer, stdin) > 0) {
      }
      // fread returned 0, at the end of input; stopping the server makes listen_after_bind return
      // below.
      Server.stop();
    });
  }
  std::printf("Listening on https://127.0.0.1:%d/\n", Port);
  // Output to a pipe is normally buffered in full; without the flush a parent waiting for this
  // line would not get the port.
  std::fflush(stdout);
  const bool bListened = Server.listen_after_bind();
  if (StdinWatch.joinable()) {
    // stdin is closed or the server failed; either way the watcher ends with stdin.
    if (!bListened) std::fclose(stdin);
    StdinWatch.detach();
  }
  return bListened ? 0 : 1;
}

}  // namespace kelvo::service_kit
