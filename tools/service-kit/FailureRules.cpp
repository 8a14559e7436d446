/*
 * Turns JSON rules into scripted answers and lets the first rule for a path answer a request. A
 * rule is parsed and checked in full before it joins the shared list, which one mutex guards, and
 * matching requests count down its skip and then its times in that list. When no rule takes the
 * request, the caller is told so and can answer it in its own way.
 */
#include "tools/service-kit/FailureRules.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kelvo::service_kit {
namespace {
constexpr int kMaxDelayMs = 60'000;
}  // namespace

bool ParseRule(const nlohmann::json& Json, FFailureRule& Out, std::string& Why) {
  if (!Json.is_object() || !Json.contains("path") || !Json["path"].is_string()) {
    Why = "a rule needs a string \"path\"";
    return false;
  }
  FFailureRule Rule;
  try {
    Rule.Path = Json["path"].get<std::string>();
    // Apply compares whole paths without a leading slash, so /auth/login is stored as auth/login.
    if (!Rule.Path.empty() && Rule.Path.front() == '/') Rule.Path.erase(0, 1);
    Rule.Status = Json.value("status", 500);
    Rule.Body = Json.value("body", std::string());
    Rule.ContentType = Json.value("contentType", std::string("application/json"));
    Rule.bDrop = Json.value("drop", false);
    // A delay of 90000 becomes 60000 and a negative one 0.
    Rule.DelayMs = std::clamp(Json.value("delayMs", 0), 0, kMaxDelayMs);
    Rule.Skip = std::max(0, Json.value("skip", 0));
    Rule.Times = Json.value("times", -1);
  } catch (const nlohmann::json::exception&) {
    Why = "a member of the rule has the wrong type";
    return false;
  }
  if (Rule.Status < 100 || Rule.Status > 599) {
    Why = "\"status\" must be an HTTP status code";
    return false;
  }
  Out = std::move(Rule);
  return true;
}

void FFailureRules::Add(FFailureRule Rule) {
  const std::lock_guard Lock(Mutex);
  Rules.push_back(std::move(Rule));
}

bool FFailureRules::AddAll(const nlohmann::json& Array, std::string& Why) {
  if (!Array.is_array()) {
    Why = "the rules must be a JSON array";
    return false;
  }
  for (const nlohmann::json& Entry : Array) {
    FFailureRule Rule;
    // Rules before the first bad one have already been added and stay.
    if (!ParseRule(Entry, Rule, Why)) return false;
    Add(std::move(Rule));
  }
  return true;
}

void FFailureRules::Clear() {
  const std::lock_guard Lock(Mutex);
  Rules.clear();
}

bool FFailureRules::Apply(const std::string& Path, httplib::Response& Res) {
  FFailureRule Rule;
  {
    const std::lock_guard Lock(Mutex);
    const auto Found =
        std::find_if(Rules.begin(), Rules.end(), [&Path](const FFailureRule& R) { return R.Path == Path; });
    if (Found == Rules.end()) return false;
    // A rule that is still skipping hides later rules for the same path.
    if (Found->Skip > 0) {
      --Found->Skip;
      return false;
    }
    // Copied because the rule may be erased below, and because the delay and the reply come after
    // the lock is released, so that a slow answer does not hold up other requests.
    Rule = *Found;
    if (Found->Times > 0 && --Found->Times == 0) Rules.erase(Found);
  }
  if (Rule.DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Rule.DelayMs));
  Res.status = Rule.Status;
  if (Rule.bDrop) {
    // Promise a body, then close the connection without sending it.
    Res.set_content_provider(64, Rule.ContentType, [](size_t, size_t, httplib::DataSink&) { return false; });
    return true;
  }
  Res.set_content(Rule.Body, Rule.ContentType);
  return true;
}

}  // namespace kelvo::service_kit
