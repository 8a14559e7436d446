/*
 * Keeps render-job collections and jobs in memory and answers the web API that creates, fills and
 * releases them. A request passes the pre-routing step, which hides its Content-Type, then the
 * wrapper in Register, which checks the key, applies scripted failures, runs a handler under Mutex
 * and records the outcome. A client creates a collection, then a job in it, uploads chunks and
 * releases the job; ReadStep enforces this by looking up the ids each step names. Control routes
 * read or change the same state without a key and are not recorded.
 */
#include "tools/render-service/RenderService.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

#include <openssl/evp.h>

namespace kelvo::render_service {
namespace {

using nlohmann::json;
using service_kit::Refuse;

// Where the form's Content-Type waits for the handler: the server would
// otherwise read a multipart body into its own, more forgiving, parts and
// keep no raw body to check.
constexpr const char* kHeldContentType = "X-Kelvo-Held-Content-Type";
// Only this prefix is compared, trailing space included; the version after it is not checked.
constexpr std::string_view kSourcePrefix = "KELVO App ver. ";
// Bodies up to this size are recorded whole, in hexadecimal, for tests that
// compare them byte for byte.
constexpr std::size_t kMaxRecordedBodyBytes = 64 * 1024;

// The casts matter where char is signed: a byte such as 0xAF would otherwise give a negative
// index. Here it becomes "af".
std::string Hex(const std::string& Bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string Out;
  Out.reserve(Bytes.size() * 2);
  for (const char C : Bytes) {
    Out += Digits[static_cast<unsigned char>(C) >> 4];
    Out += Digits[static_cast<unsigned char>(C) & 15];
  }
  return Out;
}

std::string HeldContentType(const httplib::Request& Req) { return Req.get_header_value(kHeldContentType); }

void ReplyText(httplib::Response& Res, const std::string& Text) {
  Res.status = 200;
  Res.set_content(Text, "text/plain");
}

// The "message" field: {"Source": "KELVO App ver. <version>", "uid": "<uid>"} and nothing else.
bool CheckMessage(const std::string& Text, json& Parsed, std::string& Why) {
  Parsed = json::parse(Text, nullptr, false);
  // The order of the tests matters: contains runs before operator[], which would add a missing key
  // as null to this non-const value. The size of 2 rules out further members.
  if (!Parsed.is_object() || Parsed.size() != 2 || !Parsed.contains("Source") || !Parsed.contains("uid") ||
      !Parsed["Source"].is_string() || !Parsed["uid"].is_string()) {
    Why = "\"message\" must be a JSON object with the strings \"Source\" and \"uid\"";
    return false;
  }
  if (!Parsed["Source"].get<std::string>().starts_with(kSourcePrefix)) {
    Why = "\"message\".\"Source\" must begin with \"KELVO App ver. \"";
    return false;
  }
  return true;
}

// The search goes on behind the inserted text, so a replacement that contains From is not replaced
// again. From must not be empty, as an empty match would be found without end.
std::string Replace(std::string Text, std::string_view From, const std::string& To) {
  for (std::size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
    Text.replace(At, From.size(), To);
  return Text;
}

}  // namespace

std::string Sha256Hex(const std::string& Bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> Digest{};
  unsigned int Length = 0;
  // A failed digest gives an empty string; a good one gives 32 bytes, so 64 digits.
  if (EVP_Digest(Bytes.data(), Bytes.size(), Digest.data(), &Length, EVP_sha256(), nullptr) != 1) return {};
  return Hex(std::string(reinterpret_cast<const char*>(Digest.data()), Length));
}

void FRenderService::SetLinkTemplate(std::string Template) {
  // Takes Mutex itself, so a caller that already holds it, such as a step handler, must not call
  // this; std::mutex is not recursive. The same goes for SetExpectedPackage.
  const std::lock_guard Lock(Mutex);
  LinkTemplate = std::move(Template);
}

void FRenderService::SetExpectedPackage(std::optional<std::string> Bytes) {
  const std::lock_guard Lock(Mutex);
  ExpectedPackage = std::move(Bytes);
}

bool FRenderService::KeyMatches(const httplib::Request& Req) const {
  // A key given twice is refused even if one of the values is right.
  if (Req.get_param_value_count("key") != 1) return false;
  const std::string Given = Req.get_param_value("key");
  // Compared without an early exit, as a real service would.
  if (Given.size() != Key.size()) return false;
  unsigned char Difference = 0;
  for (std::size_t Index = 0; Index < Key.size(); ++Index)
    Difference |= static_cast<unsigned char>(Given[Index] ^ Key[Index]);
  return Difference == 0;
}

// Must run under Mutex because of IdCounter, while the generator is per thread and needs no lock.
// Collections and jobs share the counter: after "collection-0001-..." the next job is
// "job-0002-...". The counter alone keeps ids distinct, and a reset does not restart it.
std::string FRenderService::NewId(const char* Prefix) {
  static thread_local std::mt19937_64 Random{std::random_device{}()};
  char Text[64];
  std::snprintf(Text, sizeof Text, "%s-%04llx-%016llx", Prefix, ++IdCounter, static_cast<unsigned long long>(Random()));
  return Text;
}

// The handlers capture this, so the service must live as long as the server can call them.
void FRenderService::Register(httplib::Server& Server) {
  Server.set_pre_routing_handler([](const httplib::Request& Req, httplib::Response&) {
    // The server made this request and hands it on; only its headers change here.
    httplib::Headers& Headers = const_cast<httplib::Request&>(Req).headers;
    // Drops a header of this name sent by the client, so the held values come from real
    // Content-Type headers alone.
    Headers.erase(kHeldContentType);
    std::vector<std::string> Types;
    // The values are copied out before the erase invalidates the iterators. Repeated headers are
    // all kept, so ReadStep can count and refuse them.
    for (auto [It, End] = Headers.equal_range("Content-Type"); It != End; ++It) Types.push_back(It->second);
    Headers.erase("Content-Type");
    for (std::string& Type : Types) Headers.emplace(kHeldContentType, std::move(Type));
    return httplib::Server::HandlerResponse::Unhandled;
  });

  using FHandler = void (FRenderService::*)(const httplib::Request&, httplib::Response&, json&);
  auto Route = [this, &Server](const char* Path, FHandler Handler) {
    Server.Post(Path, [this, Path, Handler](const httplib::Request& Req, httplib::Response& Res) {
      // Built before any check, so refused requests are recorded too. The key appears only as a
      // true or false.
      json Record{{"method", Req.method},
                  {"path", Req.path},
                  {"keyValid", KeyMatches(Req)},
                  {"contentTypes", Req.get_header_value_count(kHeldContentType)},
                  {"contentType", HeldContentType(Req)},
                  {"bodyBytes", Req.body.size()}};
      if (Req.body.size() <= kMaxRecordedBodyBytes) Record["bodyHex"] = Hex(Req.body);
      // The key comes first, so a request with a wrong key does not reach the rules. They get the
      // path without its slash, "job/create" for "/job/create".
      if (!Record["keyValid"].get<bool>()) {
        Refuse(Res, 403, "The key is missing or not valid");
      } else if (Rules.Apply(std::string(Path).substr(1), Res)) {
        Record["scripted"] = true;
      } else {
        const std::lock_guard Lock(Mutex);
        (this->*Handler)(Req, Res, Record);
      }
      // Read last, so it holds the status set by whichever branch answered.
      Record["status"] = Res.status;
      Requests.Add(std::move(Record));
    });
  };
  Route("/job/createJobCollection", &FRenderService::CreateCollection);
  Route("/job/create", &FRenderService::CreateJob);
  Route("/job/getLink", &FRenderService::GetLink);
  Route("/files/upload", &FRenderService::Upload);
  Route("/job/release", &FRenderService::Release);

  Server.Get("/_control/requests", [this](const httplib::Request&, httplib::Response& Res) {
    service_kit::ReplyJson(Res, 200, Requests.All());
  });
  Server.Get("/_control/jobs", [this](const httplib::Request&, httplib::Response& Res) {
    const std::lock_guard Lock(Mutex);
    service_kit::ReplyJson(Res, 200, JobsJson());
  });
  Server.Post("/_control/expect", [this](const httplib::Request& Req, httplib::Response& Res) {
    const json Body = json::parse(Req.body, nullptr, false);
    if (!Body.is_object() || !Body.contains("file") || !(Body["file"].is_string() || Body["file"].is_null()))
      return Refuse(Res, 400, "expect needs {\"file\": path} or {\"file\": null}");
    // Stays unset for {"file": null}, which turns the comparison off.
    std::optional<std::string> Bytes;
    if (Body["file"].is_string()) {
      Bytes.emplace();
      // The limit is 1 GiB. The file is read before Mutex is taken, so steps are not held up, and
      // a failed read leaves the earlier expectation in place.
      if (!service_kit::ReadSmallFile(Body["file"].get<std::string>(), *Bytes, std::size_t(1) << 30))
        return Refuse(Res, 400, "the expected package cannot be read");
    }
    SetExpectedPackage(std::move(Bytes));
    service_kit::ReplyJson(Res, 200, json{{"status", "ok"}});
  });
  Server.Post("/_control/link", [this](const httplib::Request& Req, httplib::Response& Res) {
    const json Body = json::parse(Req.body, nullptr, false);
    if (!Body.is_object() || !Body.contains("url") || !Body["url"].is_string())
      return Refuse(Res, 400, "link needs {\"url\": template}");
    SetLinkTemplate(Body["url"].get<std::string>());
    service_kit::ReplyJson(Res, 200, json{{"status", "ok"}});
  });
  Server.Post("/_control/script", [this](const httplib::Request& Req, httplib::Response& Res) {
    service_kit::FFailureRule Rule;
    std::string Why;
    if (!service_kit::ParseRule(json::parse(Req.body, nullptr, false), Rule, Why)) return Refuse(Res, 400, Why);
    Rules.Add(std::move(Rule));
    service_kit::ReplyJson(Res, 200, json{{"status", "ok"}});
  });
  Server.Post("/_control/reset", [this](const httplib::Request&, httplib::Response& Res) {
    Rules.Clear();
    Requests.Clear();
    const std::lock_guard Lock(Mutex);
    Collections.clear();
    Jobs.clear();
    JobOrder.clear();
    ExpectedPackage.reset();
    LinkTemplate = kDefaultLinkTemplate;
    service_kit::ReplyJson(Res, 200, json{{"status", "ok"}});
  });
}

// Checks from the outside in: form, field names, taskID, message, then the ids and the file part.
// A wrong shape gets 400, an unknown id 404. Needs Mutex held, as it reads Collections and Jobs.
// On false the refusal is already in Res and the caller just returns; Record keeps what was read
// up to then.
bool FRenderService::ReadStep(const httplib::Request& Req, httplib::Response& Res,
                              const std::vector<std::string>& Names, const char* TaskID, FStepRequest& Out,
                              json& Record) {
  std::string Why;
  if (Req.get_header_value_count(kHeldContentType) != 1) {
    Refuse(Res, 400, "a form needs exactly one Content-Type");
    return false;
  }
  if (!ParseMultipartForm(HeldContentType(Req), Req.body, Out.Form, Why)) {
    Record["error"] = Why;
    Refuse(Res, 400, "The form cannot be read: " + Why);
    return false;
  }
  json Fields = json::array();
  // Pairs in an array, not an object, so the record keeps the order and any repeated names.
  for (const auto& [Name, Value] : Out.Form.Fields) Fields.push_back(json::array({Name, Value}));
  Record["fields"] = Fields;
  if (Out.Form.File)
    Record["file"] = {{"name", Out.Form.File->Name},
                      {"filename", Out.Form.File->FileName},
                      {"contentType", Out.Form.File->ContentType},
                      {"bytes", Out.Form.File->Bytes.size()}};

  std::vector<std::string> Given;
  for (const auto& Field : Out.Form.Fields) Given.push_back(Field.first);
  // Compares names, number and order at once. After this each expected field is present exactly
  // once, which the lookups below and the use of Fields.back() in Upload rely on.
  if (Given != Names) {
    std::string Expected;
    for (const std::string& Name : Names) Expected += (Expected.empty() ? "" : ", ") + Name;
    Refuse(Res, 400, "The form's fields must be, in this order: " + Expected);
    return false;
  }
  auto Field = [&Out](const std::string& Name) -> const std::string& {
    for (const auto& [FieldName, Value] : Out.Form.Fields)
      if (FieldName == Name) return Value;
    // Static, so the returned reference stays valid after the lambda ends.
    static const std::string None;
    return None;
  };
  // The comparison is case-sensitive: CreateJob asks for "App-3" and Release for "app-3".
  if (Field("taskID") != TaskID) {
    Refuse(Res, 400, std::string("taskID must be ") + TaskID);
    return false;
  }
  json Message;
  if (!CheckMessage(Field("message"), Message, Why)) {
    Refuse(Res, 400, Why);
    return false;
  }
  Record["message"] = Message;
  Out.Collection = Field("jobCollectionUUID");
  if (!Collections.contains(Out.Collection)) {
    Refuse(Res, 404, "No such job collection");
    return false;
  }
  // Names also selects the checks: listing "jobID" requires a job of this very collection, and
  // listing "filename" requires a file part. Without "filename" a file part is refused.
  if (std::find(Names.begin(), Names.end(), "jobID") != Names.end()) {
    Out.JobID = Field("jobID");
    const auto Found = Jobs.find(Out.JobID);
    if (Found == Jobs.end() || Found->second.Collection != Out.Collection) {
      Refuse(Res, 404, "No such job in this collection");
      return false;
    }
  }
  const bool bWantsFile = std::find(Names.begin(), Names.end(), "filename") != Names.end();
  if (bWantsFile != Out.Form.File.has_value()) {
    Refuse(Res, 400, bWantsFile ? "The upload has no file part" : "Only an upload carries a file part");
    return false;
  }
  return true;
}

void FRenderService::CreateCollection(const httplib::Request& Req, httplib::Response& Res, json& /*Record*/) {
  if (Req.get_header_value_count(kHeldContentType) != 0) return Refuse(Res, 400, "A new collection has no form");
  if (!Req.body.empty()) return Refuse(Res, 400, "A new collection has no body");
  const std::string Id = NewId("collection");
  // The lookup alone inserts an empty job list, which makes the id known to ReadStep.
  Collections[Id];
  ReplyText(Res, Id);
}

void FRenderService::CreateJob(const httplib::Request& Req, httplib::Response& Res, json& Record) {
  FStepRequest Step;
  if (!ReadStep(Req, Res, {"taskID", "message", "jobCollectionUUID"}, "App-3", Step, Record)) return;
  const std::string Id = NewId("job");
  // The job goes into all three containers together; JobsJson uses Jobs.at, which throws for an id
  // that is only in JobOrder.
  Jobs[Id].Collection = Step.Collection;
  Collections[Step.Collection].push_back(Id);
  JobOrder.push_back(Id);
  ReplyText(Res, Id);
}

void FRenderService::GetLink(const httplib::Request& Req, httplib::Response& Res, json& Record) {
  FStepRequest Step;
  if (!ReadStep(Req, Res, {"taskID", "message", "jobCollectionUUID"}, "app-2", Step, Record)) return;
  const std::vector<std::string>& InCollection = Collections[Step.Collection];
  // Guards back() below, which is undefined on an empty vector. The link names the newest job of
  // the collection.
  if (InCollection.empty()) return Refuse(Res, 404, "The collection holds no job");
  std::string Link = Replace(LinkTemplate, "{job}", InCollection.back());
  Link = Replace(std::move(Link), "{collection}", Step.Collection);
  service_kit::ReplyJson(Res, 200, json{{"url", Link}});
}

void FRenderService::Upload(const httplib::Request& Req, httplib::Response& Res, json& Record) {
  FStepRequest Step;
  if (!ReadStep(Req, Res, {"taskID", "message", "jobCollectionUUID", "jobID", "filename"}, "app-2", Step, Record))
    return;
  // ReadStep returned true with "filename" in the list, so the file is present and the last field
  // is the filename.
  const FFilePart& File = *Step.Form.File;
  const std::string& FileName = Step.Form.Fields.back().second;
  if (File.Name != "file") return Refuse(Res, 400, "The file part must be named \"file\"");
  if (File.FileName != FileName) return Refuse(Res, 400, "The file part's filename differs from the field filename");
  if (FileName.find('/') != std::string::npos) return Refuse(Res, 400, "The filename may not name a folder");
  if (File.ContentType != "application/zip") return Refuse(Res, 400, "The file part must be application/zip");
  // Exactly 8,000,000 bytes pass; one more gets 413.
  if (File.Bytes.size() > kMaxChunkBytes) return Refuse(Res, 413, "A chunk may hold at most 8,000,000 bytes");
  FJob& Job = Jobs[Step.JobID];
  if (Job.bReleased) return Refuse(Res, 409, "The job was released already");
  // The first chunk sets the filename and later ones must repeat it.
  if (!Job.ChunkSizes.empty() && Job.FileName != FileName)
    return Refuse(Res, 400, "Every chunk of a job must carry the same filename");
  Job.FileName = FileName;
  // Chunks carry no number, so they are joined as they arrive. Chunks of 8,000,000 and 500 bytes
  // give 8,000,500 bytes of Data and two entries in ChunkSizes.
  Job.Data += File.Bytes;
  Job.ChunkSizes.push_back(File.Bytes.size());
  ReplyText(Res, "OK");
}

void FRenderService::Release(const httplib::Request& Req, httplib::Response& Res, json& Record) {
  FStepRequest Step;
  if (!ReadStep(Req, Res, {"taskID", "message", "jobCollectionUUID", "jobID"}, "app-3", Step, Record)) return;
  FJob& Job = Jobs[Step.JobID];
  if (Job.bReleased) return Refuse(Res, 409, "The job was released already");
  if (ExpectedPackage) {
    // bMatched stays unset when nothing is expected. A mismatch stores false but leaves the job
    // unreleased, so it still takes chunks and another release.
    Job.bMatched = Job.Data == *ExpectedPackage;
    if (!*Job.bMatched) return Refuse(Res, 409, "The joined chunks are not the package that was expected");
  }
  Job.bReleased = true;
  ReplyText(Res, "Released");
}

// The caller must hold Mutex. Jobs are listed in order of creation, and "matched" is null until a
// release has been compared.
json FRenderService::JobsJson() const {
  json Out = json::array();
  for (const std::string& Id : JobOrder) {
    const FJob& Job = Jobs.at(Id);
    Out.push_back({{"job", Id},
                   {"collection", Job.Collection},
                   {"filename", Job.FileName},
                   {"chunks", Job.ChunkSizes},
                   {"bytes", Job.Data.size()},
                   {"sha256", Sha256Hex(Job.Data)},
                   {"matched", Job.bMatched ? json(*Job.bMatched) : json()},
                   {"released", Job.bReleased}});
  }
  return Out;
}

}  // namespace kelvo::render_service
