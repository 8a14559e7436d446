#pragma once
// The local render service: the cloud render-job web API that the application
// submits job packages to, for tests and the demo. It renders nothing; it
// checks what it is sent as strictly as the real service may, keeps the
// uploaded package of each job and compares it with the package it was told
// to expect.
//
// Routes (POST, each with "?key=" and the service key):
//   "/job/createJobCollection"  no body, no Content-Type   -> the collection id as text
//   "/job/create"      taskID "App-3", message, jobCollectionUUID            -> the job id as text
//   "/job/getLink"     taskID "app-2", message, jobCollectionUUID            -> {"url": the link}
//   "/files/upload"    taskID "app-2", message, jobCollectionUUID, jobID, filename, file part
//                      (at most 8,000,000 bytes; the chunks are joined in the order they come)
//   "/job/release"     taskID "app-3", message, jobCollectionUUID, jobID
//                      (refused when an expected package is set and the joined chunks differ)
// A refusal answers {"message": {"message": text}} with a 4xx status.
//
// Control routes for tests under "/_control/": "requests" (GET: every request
// so far, without the key), "jobs" (GET: each job's chunks, size, SHA-256,
// whether it matched and was released), "expect" (POST {"file": path} or
// {"file": null}), "link" (POST {"url": template}), "script" (POST a failure
// rule, tools/service-kit/FailureRules.h), "reset" (POST: forget rules,
// requests, jobs and the expectation).
//
// The link template is what getLink answers in "url", with "{job}" and
// "{collection}" replaced by the ids; by default "/job/view?jobID={job}".

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tools/render-service/Multipart.h"
#include "tools/service-kit/FailureRules.h"
#include "tools/service-kit/TlsService.h"

namespace kelvo::render_service {

inline constexpr std::size_t kMaxChunkBytes = 8'000'000;
inline constexpr const char* kDefaultLinkTemplate = "/job/view?jobID={job}";

class FRenderService {
 public:
  explicit FRenderService(std::string InKey) : Key(std::move(InKey)) {}

  void SetLinkTemplate(std::string Template);
  // The package every release is compared with; none compares nothing.
  void SetExpectedPackage(std::optional<std::string> Bytes);
  service_kit::FFailureRules& GetRules() { return Rules; }
  void SetRecordFile(std::string Path) { Requests.SetFile(std::move(Path)); }

  void Register(httplib::Server& Server);

 private:
  struct FJob {
    std::string Collection;
    std::string FileName;
    std::string Data;
    std::vector<std::size_t> ChunkSizes;
    bool bReleased = false;
    std::optional<bool> bMatched;
  };
  // What one multipart request carried, checked against what its step needs.
  struct FStepRequest {
    FMultipartForm Form;
    std::string Collection;
    std::string JobID;
  };

  bool KeyMatches(const httplib::Request& Req) const;
  // Parses and checks the fields of a multipart step; answers the refusal itself when false.
  bool ReadStep(const httplib::Request& Req, httplib::Response& Res, const std::vector<std::string>& Names,
                const char* TaskID, FStepRequest& Out, nlohmann::json& Record);
  std::string NewId(const char* Prefix);

  void CreateCollection(const httplib::Request& Req, httplib::Response& Res, nlohmann::json& Record);
  void CreateJob(const httplib::Request& Req, httplib::Response& Res, nlohmann::json& Record);
  void GetLink(const httplib::Request& Req, httplib::Response& Res, nlohmann::json& Record);
  void Upload(const httplib::Request& Req, httplib::Response& Res, nlohmann::json& Record);
  void Release(const httplib::Request& Req, httplib::Response& Res, nlohmann::json& Record);
  nlohmann::json JobsJson() const;

  const std::string Key;
  std::mutex Mutex;
  std::string LinkTemplate = kDefaultLinkTemplate;
  std::optional<std::string> ExpectedPackage;
  std::map<std::string, std::vector<std::string>> Collections;
  std::map<std::string, FJob> Jobs;
  std::vector<std::string> JobOrder;
  unsigned long long IdCounter = 0;
  service_kit::FFailureRules Rules;
  service_kit::FRequestLog Requests;
};

// The lower-case hexadecimal SHA-256 of the bytes.
std::string Sha256Hex(const std::string& Bytes);

}  // namespace kelvo::render_service
