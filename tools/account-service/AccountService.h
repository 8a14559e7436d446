#pragma once
// The local account service: the account web API that the application signs
// in to, served from a JSON file of users for tests and the demo.
//
// Users file: {"users": [{"email", "password", "token", "uid", "RenderNode",
//   "profile": {"defSettings": {...}, "entSettings": {...}, "usrSettings": {...}}}]}
//
// Routes: POST "/auth/login", "/auth/me", "/auth/profile", "/password/reset".
// Control routes for tests under "/_control/": "requests" (GET: every request
// so far, secrets replaced), "script" (POST one failure rule), "reset" (POST:
// forget rules and requests).
//
// Failure rules: tools/service-kit/FailureRules.h.

#include <mutex>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tools/service-kit/FailureRules.h"
#include "tools/service-kit/TlsService.h"

namespace kelvo::account_service {

class FAccountService {
 public:
  // Users as described above; false with a reason when they do not parse.
  bool LoadUsers(const std::string& Text, std::string& Why);
  service_kit::FFailureRules& GetRules() { return Rules; }
  // Every request appends one JSON line to this file as well.
  void SetRecordFile(std::string Path) { Requests.SetFile(std::move(Path)); }

  void Register(httplib::Server& Server);

 private:
  struct FUser {
    std::string Email;
    std::string Password;
    std::string Token;
    std::string Uid;
    bool bRenderNode = false;
    nlohmann::json Profile = nlohmann::json::object();
  };

  // The user whose token the "Authorization" header carries, or null.
  FUser* FindByBearer(const httplib::Request& Req);
  FUser* FindByEmail(const std::string& Email);
  FUser* FindByUid(const std::string& Uid);

  void Record(const httplib::Request& Req);

  void Login(const httplib::Request& Req, httplib::Response& Res);
  void Me(const httplib::Request& Req, httplib::Response& Res);
  void SaveProfile(const httplib::Request& Req, httplib::Response& Res);
  void ResetPassword(const httplib::Request& Req, httplib::Response& Res);

  std::mutex Mutex;
  std::vector<FUser> Users;
  service_kit::FFailureRules Rules;
  service_kit::FRequestLog Requests;
};

}  // namespace kelvo::account_service
