/*
 * Sends one zip to the render service as a chain of HTTP POSTs in which each response handler
 * starts the next step. Activate checks the settings and the zip, loads its bytes, fixes the form
 * boundary and sends the first request. Each handler passes its reply through Accepted and stores
 * what later forms need, namely the collection id, the job id or the link. SendNextChunk and
 * OnChunkResponse then call each other until the bytes sent reach the zip's size, and the job is
 * released. Every refused step goes to Fail, which ends the action.
 */
#include "cloud/render/KelvoRender.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <system_error>

#include "cloud/render/RenderMultipart.h"
#include "cloud/render/RenderServiceUrl.h"
#include "engine/core/FileHelper.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/http/HttpModule.h"
#include "engine/platform/PlatformProcess.h"
#include "session/InstallationSettings.h"
#include "session/KelvoSubsystem.h"
#include "session/Serializer.h"

KELVO_IMPLEMENT_CLASS(UKelvoRender, "KelvoRender", "/Script/KELVO")

namespace {

namespace render = kelvo::cloud_render;

// The sizes are 32-bit: a zip must be smaller than 2 GiB.
constexpr int64 kMaxZipBytes = (int64(1) << 31) - 1;
// Identifiers and the link are short texts.
constexpr uint64 kMaxReplyBytes = 1024 * 1024;
// However slowly a chunk or a reply moves, one request ends within this.
constexpr double kRequestTimeoutSeconds = 600;

// 0 to 32767, as the runtime's rand gives it where the service was first spoken to.
int BoundaryNumber() {
  // Seeded once per thread; later calls on that thread draw the next number from the same
  // generator.
  static thread_local std::mt19937 Random{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, 32767)(Random);
}

// Why the zip cannot be sent, or empty.
FString CheckZip(const FString& Path) {
  if (Path.empty()) return "no zip was given";
  std::error_code Error;
  const std::filesystem::path File(Path);
  // The overload with an error code returns false for a missing path instead of throwing, and
  // false for a folder too.
  if (!std::filesystem::is_regular_file(File, Error)) return "the zip is missing or not a file";
  const std::uintmax_t Size = std::filesystem::file_size(File, Error);
  // Tested before the size is compared: a failed file_size returns the largest uintmax_t value,
  // which would otherwise be reported as a zip that is too large.
  if (Error) return "the size of the zip cannot be read";
  // A zip of 2,147,483,647 bytes still passes; one byte more is refused, since ZipSize and
  // BytesSent are int32.
  if (Size > static_cast<std::uintmax_t>(kMaxZipBytes)) return "the zip is 2 GiB or larger";
  // Quotes and line breaks in the name would break the form it travels in.
  if (FPaths::GetCleanFilename(Path).find_first_of("\"\r\n") != FString::npos)
    return "the zip's name holds a quote or a line break";
  return {};
}

}  // namespace

void UKelvoRender::RegisterFunctions(UClass& Class) {
  // The first UObject parameter is part of the registered signature only; the lambda drops it and
  // hands the hub and the path to the factory.
  Class.AddFunction<UKelvoRender*(UObject*, UKelvoSubsystem*, FString)>(
      "KelvoRender", [](UObject*, UKelvoSubsystem* Hub, FString Zip) { return KelvoRender(Hub, std::move(Zip)); });
}

// Returns an action even when registration did not succeed. Such an action has neither hub nor
// path, so Activate ends it through Fail, and the caller hears of it by OnFailure rather than by a
// null result.
UKelvoRender* UKelvoRender::KelvoRender(UKelvoSubsystem* InKelvoSubsystem, FString ZipFileToSend) {
  UKelvoRender* Action = NewObject<UKelvoRender>(GetTransientPackage());
  Action->RegisterWithGameInstance(InKelvoSubsystem);
  if (InKelvoSubsystem && Action->RegisteredWithGameInstance.IsValid()) {
    Action->KelvoSubsystem = InKelvoSubsystem;
    Action->ZipFileToSend = std::move(ZipFileToSend);
  }
  return Action;
}

void UKelvoRender::Activate() {
  // One chain per action: a second start would interleave two uploads of the same job.
  if (bActivated) {
    KELVO_LOG(LogKelvo, Warning, "Cloud render: the action was started already");
    return;
  }
  // Set before the checks, so an action that fails one of them cannot be started again either.
  bActivated = true;
  if (!KelvoSubsystem.IsValid()) return Fail("the hub is gone");
  const FInstallationSettings Settings = FInstallationSettings::Load();
  FString Why;
  // The settings are checked before the zip, so with both wrong the log names the setting.
  if (!render::IsAllowedRenderServiceBaseUrl(Settings.RenderServiceBaseUrl, Why)) return Fail(Why);
  if (!render::IsRenderServiceKey(Settings.RenderServiceKey))
    return Fail("the render service key of this installation is missing or not letters and digits");
  if (const FString ZipProblem = CheckZip(ZipFileToSend); !ZipProblem.empty()) return Fail(ZipProblem);
  // Read whole before the first request, so that a zip that cannot be read leaves nothing on the service.
  if (!FFileHelper::LoadFileToArray(ZipData, ZipFileToSend, kMaxZipBytes)) return Fail("the zip cannot be read");
  BaseUrl = Settings.RenderServiceBaseUrl;
  ServiceKey = Settings.RenderServiceKey;
  CaFile = Settings.HttpCaFile;

  // One boundary serves the whole action. It must not change after this, because UploadHeader is
  // built once with it while PostMultipart appends BoundaryEnd and names the boundary in the
  // Content-Type of every form.
  Boundary = render::MakeBoundary(BoundaryNumber());
  BoundaryBegin = render::MakeBoundaryBegin(Boundary);
  BoundaryEnd = render::MakeBoundaryEnd(Boundary);

  // No body and no Content-Type of its own.
  Send(MakeRequest("/job/createJobCollection?key=", &UKelvoRender::OnCreateJobCollectionResponse));
}

FHttpRequestPtr UKelvoRender::MakeRequest(const FString& Path, FHandler Handler) {
  FHttpRequestPtr NewRequest = FHttpModule::Get().CreateRequest();
  NewRequest->SetURL(render::MakeRequestUrl(BaseUrl, Path, ServiceKey));
  NewRequest->SetVerb("POST");
  if (!CaFile.empty()) NewRequest->SetCaFile(CaFile);
  NewRequest->SetMaxResponseBytes(kMaxReplyBytes);
  NewRequest->SetTimeout(kRequestTimeoutSeconds);
  NewRequest->OnProcessRequestComplete().BindUObject(this, Handler);
  return NewRequest;
}

void UKelvoRender::Send(FHttpRequestPtr NewRequest) {
  KELVO_LOG(LogKelvo, Log, "Cloud render: POST %s", render::WithoutKey(NewRequest->GetURL()).c_str());
  // Stored before the start, because this request's handler resets the member; storing it
  // afterwards could keep a finished request.
  Request = NewRequest;
  // A request that cannot start still completes, as a failure, through its handler.
  NewRequest->ProcessRequest();
}

void UKelvoRender::PostMultipart(const FString& Path, FString Body, FHandler Handler) {
  FHttpRequestPtr NewRequest = MakeRequest(Path, Handler);
  NewRequest->SetHeader("Content-Type", render::MakeFormContentType(Boundary));
  // Body must end with the last value or file byte and no line break of its own, since BoundaryEnd
  // brings the CRLF that closes the part.
  Body += BoundaryEnd;
  NewRequest->SetContentAsString(std::move(Body));
  Send(std::move(NewRequest));
}

bool UKelvoRender::Accepted(const char* Step, const FHttpRequestPtr& InRequest, const FHttpResponsePtr& Response,
                            bool bConnected) const {
  // Only 200 counts as accepted; another success status such as 201 or 204 ends the chain as a
  // refusal.
  if (Response && bConnected && Response->GetResponseCode() == 200) return true;
  if (!Response) {
    const FString Why = InRequest ? InRequest->GetErrorText() : FString();
    KELVO_LOG(LogKelvo, Warning, "Cloud render: %s got no reply%s%s", Step, Why.empty() ? "" : ": ", Why.c_str());
  } else {
    KELVO_LOG(LogKelvo, Warning, "Cloud render: %s was refused with status %d", Step, Response->GetResponseCode());
  }
  return false;
}

bool UKelvoRender::TakeIdentifier(const char* What, const FHttpResponsePtr& Response, FString& Out) const {
  // Response is used without a null check, so callers must run Accepted first; they do so with ||,
  // which skips this call after a refusal. The length 3 given to the character set below keeps its
  // NUL, so an identifier with a NUL byte is refused as well. Nothing is trimmed: a single
  // trailing newline fails the step.
  const FString& Body = Response->GetContentAsString();
  // The identifier goes back in a form field unchanged; a line break in it
  // could end that field and start another.
  if (Body.empty() || Body.find_first_of(FString("\r\n\0", 3)) != FString::npos) {
    KELVO_LOG(LogKelvo, Warning, "Cloud render: the %s the service sent is empty or holds a line break", What);
    return false;
  }
  Out = Body;
  return true;
}

void UKelvoRender::OnCreateJobCollectionResponse(FHttpRequestPtr InRequest, FHttpResponsePtr Response,
                                                 bool bConnected) {
  // Reset first, because the next step stores its own request in the same member and a later reset
  // would drop that one.
  Request.reset();
  if (!Accepted("the job collection", InRequest, Response, bConnected) ||
      !TakeIdentifier("job collection id", Response, JobCollectionUUID))
    return Fail("the job collection was not created");
  CreateJob();
}

void UKelvoRender::CreateJob() {
  // The order of the fields and the case of each taskID value are part of the form: the tests
  // compare the bodies byte for byte, with "App-3" here and "app-3" in the release.
  FString Body = MakeFormField("taskID", "App-3");
  Body += MakeFormField("message", MakeMetadata());
  Body += MakeFormField("jobCollectionUUID", JobCollectionUUID);
  PostMultipart("/job/create?key=", std::move(Body), &UKelvoRender::OnCreateJobResponse);
}

void UKelvoRender::OnCreateJobResponse(FHttpRequestPtr InRequest, FHttpResponsePtr Response, bool bConnected) {
  Request.reset();
  if (!Accepted("the job", InRequest, Response, bConnected) || !TakeIdentifier("job id", Response, JobID))
    return Fail("the job was not created");
  GetLink();
}

void UKelvoRender::GetLink() {
  FString Body = MakeFormField("taskID", "app-2");
  Body += MakeFormField("message", MakeMetadata());
  Body += MakeFormField("jobCollectionUUID", JobCollectionUUID);
  PostMultipart("/job/getLink?key=", std::move(Body), &UKelvoRender::OnGetLinkResponse);
}

void UKelvoRender::OnGetLinkResponse(FHttpRequestPtr InRequest, FHttpResponsePtr Response, bool bConnected) {
  Request.reset();
  if (!Accepted("the job link", InRequest, Response, bConnected)) return Fail("no job link");
  USerializer* Reply = NewObject<USerializer>(this);
  if (!Reply->LoadFromString(Response->GetContentAsString())) return Fail("the job link reply is not JSON");
  FString Url;
  // A reply without "url" leaves Url empty, and the link then becomes the base URL itself.
  Reply->ReadString("url", Url);
  FString Link;
  FString Why;
  if (!render::MakeJobLink(BaseUrl, Url, Link, Why)) return Fail(Why);
  // Set only once the link has passed the check, so a failure up to this point reports an empty
  // URL to its listeners.
  CloudJobUrl = Link;
  Broadcast(OnLinkReceived);
  FString LaunchError;
  // A browser that does not open is only logged; the upload does not depend on it.
  if (!FPlatformProcess::LaunchURL(CloudJobUrl, &LaunchError))
    KELVO_LOG(LogKelvo, Warning, "Cloud render: the job link could not be opened: %s", LaunchError.c_str());
  StartUpload();
}

// Builds what all chunks have in common once. No field gives a chunk's position, so the order of
// the requests is the only order the service sees, which is why one chunk must be answered before
// the next is sent.
void UKelvoRender::StartUpload() {
  UploadHeader = MakeFormField("taskID", "app-2");
  UploadHeader += MakeFormField("message", MakeMetadata());
  UploadHeader += MakeFormField("jobCollectionUUID", JobCollectionUUID);
  UploadHeader += MakeFormField("jobID", JobID);
  const FString FileName = FPaths::GetCleanFilename(ZipFileToSend);
  UploadHeader += MakeFormField("filename", FileName);
  UploadHeader += render::MakeFilePartHeader(Boundary, FileName);
  ZipSize = static_cast<int32>(ZipData.size());
  // Rounds up: 8,000,001 bytes give 16,000,000 / 8,000,000 = 2 chunks, and 0 bytes give 7,999,999
  // / 8,000,000 = 0. The sum is 64-bit because a zip near the size limit plus ChunkSize would
  // overflow int32.
  TotalChunks = static_cast<int32>((int64(ZipSize) + ChunkSize - 1) / ChunkSize);
  SendNextChunk();
}

void UKelvoRender::SendNextChunk() {
  // Also the way out for an empty zip: 0 >= 0 releases the job without any upload request.
  if (BytesSent >= ZipSize) return ReleaseJob();
  const int32 Count = std::min(ChunkSize, ZipSize - BytesSent);
  FString Body;
  // Room for BoundaryEnd is included because PostMultipart appends it to this same string, which
  // is moved there.
  Body.reserve(UploadHeader.size() + static_cast<std::size_t>(Count) + BoundaryEnd.size());
  Body = UploadHeader;
  Body.append(reinterpret_cast<const char*>(ZipData.data()) + BytesSent, static_cast<std::size_t>(Count));
  PostMultipart("/files/upload?key=", std::move(Body), &UKelvoRender::OnChunkResponse);
  // Counts bytes handed over, whereas Chunks counts the chunks the service has accepted.
  BytesSent += Count;
}

void UKelvoRender::OnChunkResponse(FHttpRequestPtr InRequest, FHttpResponsePtr Response, bool bConnected) {
  Request.reset();
  // A package the service holds only in part must not be rendered: no release.
  if (!Accepted("a chunk of the zip", InRequest, Response, bConnected))
    return Fail(kelvo::str::Printf("chunk %d of %d was not accepted", Chunks + 1, TotalChunks));
  // Raised before the broadcast, so listeners see the accepted chunk included. The failure text
  // above adds 1 instead: with two chunks accepted out of three it names chunk 3 of 3.
  ++Chunks;
  Broadcast(OnChunkSent);
  SendNextChunk();
}

void UKelvoRender::ReleaseJob() {
  FString Body = MakeFormField("taskID", "app-3");
  Body += MakeFormField("message", MakeMetadata());
  Body += MakeFormField("jobCollectionUUID", JobCollectionUUID);
  Body += MakeFormField("jobID", JobID);
  PostMultipart("/job/release?key=", std::move(Body), &UKelvoRender::OnReleaseResponse);
}

void UKelvoRender::OnReleaseResponse(FHttpRequestPtr InRequest, FHttpResponsePtr Response, bool bConnected) {
  Request.reset();
  if (!Accepted("the release", InRequest, Response, bConnected)) return Fail("the job was not released");
  ZipData = {};
  KELVO_LOG(LogKelvo, Log, "Cloud render: job released after %d of %d chunks", Chunks, TotalChunks);
  // Listeners are told before the action is marked ready to destroy; Fail keeps the same order.
  Broadcast(OnSuccess);
  SetReadyToDestroy();
}

FString UKelvoRender::MakeMetadata() const {
  const UKelvoSubsystem* Hub = KelvoSubsystem.Get();
  // The hub is held weakly and may go away in mid-chain; the remaining forms then carry "unknown"
  // and the chain goes on.
  if (!Hub) return render::MakeMetadata("unknown", "unknown");
  return render::MakeMetadata(UKelvoSubsystem::GetVersionText().ToString(), Hub->GetSignIn().GetUserUID());
}

FString UKelvoRender::MakeFormField(const FString& Name, const FString& Value) const {
  return render::MakeFormField(Boundary, Name, Value);
}

void UKelvoRender::Broadcast(const FOnCloudRender& Event) const {
  // All four events carry the same arguments, as far as the chain has got: before the link is
  // known the URL is empty and both counts are 0.
  Event.Broadcast(CloudJobUrl, ZipFileToSend, Chunks, TotalChunks);
}

// Why goes to the log only, as the event has no field for it. Callers return right after this
// call, so that no further step is started.
void UKelvoRender::Fail(const FString& Why) {
  KELVO_LOG(LogKelvo, Warning, "Cloud render failed: %s", Why.c_str());
  ZipData = {};
  Broadcast(OnFailure);
  SetReadyToDestroy();
}
