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
// A failure rule: {"path": "auth/login", "status": 500, "body": "...",
//   "contentType": "text/plain", "drop": false, "delayMs": 0, "times": 1}
// ("times" < 0 or absent: every request from now on). "drop" closes the
// connection after the reply's headers.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace kelvo::account_service {

struct FFailureRule {
  std::string Path;
  int Status = 500;
  std::string Body;
  std::string ContentType = "application/json";
  bool bDrop = false;
  int DelayMs = 0;
  int Times = -1;
};

// False with a reason when the object is not a rule.
bool ParseRule(const nlohmann::json& Json, FFailureRule& Out, std::string& Why);

class FAccountService {
 public:
  // Users as described above; false with a reason when they do not parse.
  bool LoadUsers(const std::string& Text, std::string& Why);
  void AddRule(FFailureRule Rule);
  // Every request appends one JSON line to this file as well.
  void SetRecordFile(std::string Path) { RecordFile = std::move(Path); }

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
  // Applies the first rule for the path, if any; true when it answered.
  bool ApplyRule(const std::string& Path, httplib::Response& Res);

  void Login(const httplib::Request& Req, httplib::Response& Res);
  void Me(const httplib::Request& Req, httplib::Response& Res);
  void SaveProfile(const httplib::Request& Req, httplib::Response& Res);
  void ResetPassword(const httplib::Request& Req, httplib::Response& Res);

  std::mutex Mutex;
  std::vector<FUser> Users;
  std::vector<FFailureRule> Rules;
  nlohmann::json Requests = nlohmann::json::array();
  std::string RecordFile;
};

}  // namespace kelvo::account_service
