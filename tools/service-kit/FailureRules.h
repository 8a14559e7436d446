#pragma once
// Scripted refusals of the local service doubles. A rule answers requests to
// one path in its own way instead of the service:
//
//   {"path": "auth/login", "status": 500, "body": "...", "contentType": "text/plain",
//    "drop": false, "delayMs": 0, "skip": 0, "times": 1}
//
// "skip" lets that many matching requests through first (the third chunk of
// an upload: "skip": 2); "times" < 0 or absent: every request from then on;
// "drop" closes the connection after the reply's headers.

#include <mutex>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace kelvo::service_kit {

struct FFailureRule {
  std::string Path;
  int Status = 500;
  std::string Body;
  std::string ContentType = "application/json";
  bool bDrop = false;
  int DelayMs = 0;
  int Skip = 0;
  int Times = -1;
};

// False with a reason when the object is not a rule.
bool ParseRule(const nlohmann::json& Json, FFailureRule& Out, std::string& Why);

// The rules of one service; safe to use from the server's threads.
class FFailureRules {
 public:
  void Add(FFailureRule Rule);
  // Every rule of a JSON array; false with a reason at the first that is not one.
  bool AddAll(const nlohmann::json& Array, std::string& Why);
  void Clear();
  // Applies the first rule for the path (no leading "/"), if any; true when it answered.
  bool Apply(const std::string& Path, httplib::Response& Res);

 private:
  std::mutex Mutex;
  std::vector<FFailureRule> Rules;
};

}  // namespace kelvo::service_kit
