#include "engine/s3/S3ClientObject.h"

#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "engine/core/FileManager.h"
#include "engine/core/Log.h"
#include "engine/framework/GameThreadQueue.h"
#include "engine/platform/UserTempDirectory.h"
#include "engine/s3/S3CurlWorker.h"
#include "engine/s3/S3Errors.h"
#include "engine/s3/S3Url.h"
#include "engine/s3/S3Xml.h"

KELVO_IMPLEMENT_CLASS(US3ClientObject, "S3ClientObject", "/Script/S3")

namespace {

using kelvo::s3::FS3Outcome;
using kelvo::s3::FS3Transfer;
using kelvo::s3::FS3TransferResult;

// Runs `Fill` (which writes the caller's outputs) and then the callback, on
// the game thread, when the target is still alive; `Dropped` runs otherwise.
template <class FFill>
void Deliver(const std::shared_ptr<FS3Transfer>& Transfer, const FS3Completion& Info, FFill Fill,
             std::function<void()> Dropped = {}) {
  const TWeakObjectPtr<UObject> Target = Info.GetTarget();
  Transfer->OnDone = [Target, Info, Fill, Dropped](FS3TransferResult Result) {
    FGameThreadQueue::Get().Post([Target, Info, Fill, Dropped, Result = std::move(Result)]() mutable {
      if (!Target.IsValid()) {
        if (Dropped) Dropped();
        return;
      }
      Fill(Result);
      if (!Info.Run() && Target.IsValid())
        KELVO_LOG(LogS3, Error, "an S3 completion was not delivered to %s", Info.Describe().c_str());
    });
  };
  kelvo::s3::FS3CurlWorker::Get().Start(Transfer);
}

// A request that cannot be sent still completes on the game thread, as a failure.
void DeliverRefusal(const FS3Completion& Info, bool& bSuccess, ES3Error& ErrorType, FString& ErrorMessage,
                    FString Why) {
  const TWeakObjectPtr<UObject> Target = Info.GetTarget();
  bool* Success = &bSuccess;
  ES3Error* Error = &ErrorType;
  FString* Message = &ErrorMessage;
  FGameThreadQueue::Get().Post([Target, Info, Success, Error, Message, Why = std::move(Why)] {
    if (!Target.IsValid()) return;
    *Success = false;
    *Error = ES3Error::INVALID_PARAMETER_VALUE;
    *Message = Why;
    Info.Run();
  });
}

// Writes all three outputs on success as well as on failure, so no value from an earlier call with
// the same variables stays behind.
void WriteOutcome(const FS3Outcome& Outcome, bool& bSuccess, ES3Error& ErrorType, FString& ErrorMessage) {
  bSuccess = Outcome.bSuccess;
  ErrorType = Outcome.Error;
  ErrorMessage = Outcome.Message;
}

// Delivers a reply whose body is parsed into `Result`; a body that does not
// parse fails the call with `Unreadable`.
template <class FResult>
void DeliverParsed(const std::shared_ptr<FS3Transfer>& Transfer, const FS3Completion& Info,
                   bool (*Parse)(std::string_view, FResult&), const char* Unreadable, bool& bSuccess, FResult& Result,
                   ES3Error& ErrorType, FString& ErrorMessage) {
  Deliver(Transfer, Info,
          [&bSuccess, &Result, &ErrorType, &ErrorMessage, Parse, Unreadable](const FS3TransferResult& Reply) {
            FS3Outcome Outcome = kelvo::s3::OutcomeOf(Reply);
            Result = {};
            if (Outcome.bSuccess && !Parse(Reply.Body, Result))
              Outcome = {false, ES3Error::INVALID_RESPONSE, Unreadable};
            WriteOutcome(Outcome, bSuccess, ErrorType, ErrorMessage);
          });
}

FString FindHeader(const FS3TransferResult& Result, const char* Name) { return Result.Headers.FindRef(Name); }

// A new empty private file for an object on its way in; empty when none can be made.
FString MakeDownloadFile() {
  // The names below are joined on without a separator, so Folder has to end in a slash.
  const FString Folder = FUserTempDirectory::Resolve(FUserTempDirectory::DefaultParent());
  if (Folder.empty()) return {};
  std::error_code Ignored;
  // A failure here needs no check of its own: without the folder mkstemp fails too, and the caller
  // gets an empty name.
  std::filesystem::create_directories(Folder + "s3", Ignored);
  FString Template = Folder + "s3/get-XXXXXX";
  // mkstemp replaces the six X characters in place and creates the file readable and writable by
  // this user alone. Creating it now reserves the name; the worker later opens it again by path,
  // so the descriptor is not needed.
  const int Fd = ::mkstemp(Template.data());
  if (Fd < 0) return {};
  ::close(Fd);
  return Template;
}

// Gives the text for the x-amz-acl header, or null for NOT_SET, in which case PutObject sends no
// such header. The switch has no default, so compilers that check enum switches can point out a
// new value that lacks a text.
const char* CannedAclText(EAWSObjectCannedACL Acl) {
  switch (Acl) {
    case EAWSObjectCannedACL::private_:
      return "private";
    case EAWSObjectCannedACL::public_read:
      return "public-read";
    case EAWSObjectCannedACL::public_read_write:
      return "public-read-write";
    case EAWSObjectCannedACL::authenticated_read:
      return "authenticated-read";
    case EAWSObjectCannedACL::aws_exec_read:
      return "aws-exec-read";
    case EAWSObjectCannedACL::bucket_owner_read:
      return "bucket-owner-read";
    case EAWSObjectCannedACL::bucket_owner_full_control:
      return "bucket-owner-full-control";
    case EAWSObjectCannedACL::NOT_SET:
      break;
  }
  return nullptr;
}

// Header values come from callers; a line break would start a header of their own.
bool IsHeaderSafe(std::string_view Value) { return Value.find_first_of("\r\n") == std::string_view::npos; }

// Formats a date for HTTP headers, which need English day and month names whatever the locale,
// hence the tables. Days starts at Thursday because 1 January 1970, day 0 of Unix time, was one.
FString HttpDate(const FDateTime& Date) {
  static constexpr const char* Days[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int64 Seconds = Date.ToUnixTimestamp();
  // Whole days since 1970 modulo 7 pick the weekday: 259200 seconds are 3 days, which gives
  // Days[3], "Sun", for 4 January 1970. Adding 7 and taking the remainder again keeps the index in
  // 0 to 6 for a negative day count. Months count from 1, so one is subtracted.
  return FString(Days[((Seconds / 86400) % 7 + 7) % 7]) + Date.ToString(", %d ") + Months[Date.GetMonth() - 1] +
         Date.ToString(" %Y %H:%M:%S GMT");
}

// A date at or before the start of 1970 counts as not given, so its header is left out.
bool IsSet(const FDateTime& Date) { return Date.ToUnixTimestamp() > 0; }

// Collects the parameters that both listing versions share. Empty strings and a MaxKeys of zero or
// less are left out, which leaves the choice to the server.
std::vector<std::pair<FString, FString>> ListQuery(const FString& Delimiter, EAWSEncodingType Encoding, int32 MaxKeys,
                                                   const FString& Prefix) {
  std::vector<std::pair<FString, FString>> Query;
  if (!Delimiter.empty()) Query.emplace_back("delimiter", Delimiter);
  if (Encoding == EAWSEncodingType::url) Query.emplace_back("encoding-type", "url");
  if (MaxKeys > 0) Query.emplace_back("max-keys", kelvo::str::FromInt(MaxKeys));
  if (!Prefix.empty()) Query.emplace_back("prefix", Prefix);
  return Query;
}

// One listing of a bucket's objects; the versions differ in query and reply.
template <class FResult>
void SendListing(const US3ClientObject& Client, const FString& Bucket,
                 const std::vector<std::pair<FString, FString>>& Query, bool (*Parse)(std::string_view, FResult&),
                 bool& bSuccess, FResult& Result, ES3Error& ErrorType, FString& ErrorMessage,
                 const FS3Completion& Completion) {
  FString Error;
  std::shared_ptr<FS3Transfer> Transfer = Client.MakeTransfer("GET", Bucket, {}, Query, Error);
  if (Bucket.empty()) Error = "A listing needs a bucket";
  if (!Transfer || !Error.empty()) return DeliverRefusal(Completion, bSuccess, ErrorType, ErrorMessage, Error);
  DeliverParsed(Transfer, Completion, Parse, "The listing could not be read", bSuccess, Result, ErrorType,
                ErrorMessage);
}

}  // namespace

US3ClientObject* US3ClientObject::CreateS3Object(const FAWSCredentials& InCredentials,
                                                 const FAWSClientConfiguration& InConfig,
                                                 EAWSPayloadSigningPolicy /*SignPayloads*/, bool bUseVirtualAddressing,
                                                 EAWSUSEast1RegionalEndpointOption /*Option*/) {
  // The checks run before any object is made, so unusable settings leave nothing behind. The
  // signing policy and the regional endpoint option have no effect.
  if (InCredentials.accessKeyId.empty() || InCredentials.secretKey.empty()) return nullptr;
  // The token becomes a header line in MakeTransfer, so a line break in it is turned down here,
  // once for all later calls. The user agent is not tested here, because MakeTransfer just leaves
  // out one that has a line break.
  if (!IsHeaderSafe(InCredentials.sessionToken)) return nullptr;
  if (!kelvo::s3::IsUsableRegion(InConfig.region)) return nullptr;
  // CheckEndpointOverride returns the reason an endpoint is unusable, so an empty text means it
  // passed. An empty override is allowed and skips the check.
  if (!InConfig.endpointOverride.empty() && !kelvo::s3::CheckEndpointOverride(InConfig.endpointOverride).empty())
    return nullptr;
  US3ClientObject* Client = NewObject<US3ClientObject>();
  Client->Credentials = InCredentials;
  Client->Config = InConfig;
  Client->bVirtualAddressing = bUseVirtualAddressing;
  return Client;
}

std::shared_ptr<FS3Transfer> US3ClientObject::MakeTransfer(const FString& Method, const FString& Bucket,
                                                           const FString& Key,
                                                           const std::vector<std::pair<FString, FString>>& Query,
                                                           FString& Error) const {
  kelvo::s3::FS3Address Address = kelvo::s3::MakeAddress(Config, bVirtualAddressing, Bucket, Key, Query);
  if (Address.Url.empty()) {
    Error = std::move(Address.Error);
    return nullptr;
  }
  auto Transfer = std::make_shared<FS3Transfer>();
  Transfer->Method = Method;
  Transfer->Url = std::move(Address.Url);
  Transfer->SigV4Provider = "aws:amz:" + Config.region + ":s3";
  Transfer->AccessKeyId = Credentials.accessKeyId;
  Transfer->SecretKey = Credentials.secretKey;
  // The payload is never signed; the header says so and is signed itself.
  Transfer->HeaderLines.push_back("x-amz-content-sha256: UNSIGNED-PAYLOAD");
  if (!Credentials.sessionToken.empty())
    Transfer->HeaderLines.push_back("x-amz-security-token: " + Credentials.sessionToken);
  if (!Config.userAgent.empty() && IsHeaderSafe(Config.userAgent))
    Transfer->HeaderLines.push_back("User-Agent: " + Config.userAgent);
  Transfer->CaFile = Config.caFile;
  Transfer->CaPath = Config.caPath;
  Transfer->ConnectTimeoutMs = std::max(0, Config.connectTimeoutMs);
  Transfer->StallTimeoutMs = std::max(0, Config.requestTimeoutMs);
  Transfer->LowSpeedLimit = std::max(1, Config.lowSpeedLimit);
  Transfer->TotalTimeoutMs = std::max(0, Config.httpRequestTimeoutMs);
  if (Config.transferBaseTimeoutMs > 0 && Config.transferFloorBytesPerSecond > 0) {
    Transfer->TransferBaseMs = Config.transferBaseTimeoutMs;
    Transfer->FloorBytesPerSecond = Config.transferFloorBytesPerSecond;
  }
  Transfer->bTcpKeepAlive = Config.enableTcpKeepAlive;
  Transfer->TcpKeepAliveSeconds = std::max(1, Config.tcpKeepAliveIntervalMs / 1000);
  return Transfer;
}

void US3ClientObject::ListObjects(UObject* /*WorldContextObject*/, bool& bSuccess, const FListObjectsRequest& Request,
                                  FListObjectsResult& Result, ES3Error& ErrorType, FString& ErrorMessage,
                                  FS3Completion Completion) {
  std::vector<std::pair<FString, FString>> Query =
      ListQuery(Request.delimiter, Request.encodingType, Request.maxKeys, Request.prefix);
  if (!Request.marker.empty()) Query.emplace_back("marker", Request.marker);
  SendListing(*this, Request.bucket, Query, &kelvo::s3::ParseListObjects, bSuccess, Result, ErrorType, ErrorMessage,
              Completion);
}

void US3ClientObject::ListObjectsV2(UObject* /*WorldContextObject*/, bool& bSuccess,
                                    const FListObjectsV2Request& Request, FListObjectsV2Result& Result,
                                    ES3Error& ErrorType, FString& ErrorMessage, FS3Completion Completion) {
  std::vector<std::pair<FString, FString>> Query;
  if (!Request.continuationToken.empty()) Query.emplace_back("continuation-token", Request.continuationToken);
  for (auto& Pair : ListQuery(Request.delimiter, Request.encodingType, Request.maxKeys, Request.prefix))
    Query.push_back(std::move(Pair));
  if (Request.fetchOwner) Query.emplace_back("fetch-owner", "true");
  Query.emplace_back("list-type", "2");
  if (!Request.startAfter.empty()) Query.emplace_back("start-after", Request.startAfter);
  SendListing(*this, Request.bucket, Query, &kelvo::s3::ParseListObjectsV2, bSuccess, Result, ErrorType, ErrorMessage,
              Completion);
}

void US3ClientObject::GetObject(UObject* /*WorldContextObject*/, bool& bSuccess, const FGetObjectRequest& Request,
                                FGetObjectResult& Result, ES3Error& ErrorType, FString& ErrorMessage,
                                FS3Completion Completion) {
  FString Error;
  std::vector<std::pair<FString, FString>> Query;
  if (!Request.versionId.empty()) Query.emplace_back("versionId", Request.versionId);
  if (Request.partNumber > 0) Query.emplace_back("partNumber", kelvo::str::FromInt(Request.partNumber));
  std::shared_ptr<FS3Transfer> Transfer = MakeTransfer("GET", Request.bucket, Request.key, Query, Error);
  if (Request.key.empty()) Error = "A get needs a key";
  for (const FString* Value : {&Request.ifMatch, &Request.ifNoneMatch, &Request.range})
    if (!IsHeaderSafe(*Value)) Error = "A header value holds a line break";
  if (!Transfer || !Error.empty()) return DeliverRefusal(Completion, bSuccess, ErrorType, ErrorMessage, Error);
  if (!Request.ifMatch.empty()) Transfer->HeaderLines.push_back("If-Match: " + Request.ifMatch);
  if (!Request.ifNoneMatch.empty()) Transfer->HeaderLines.push_back("If-None-Match: " + Request.ifNoneMatch);
  if (!Request.range.empty()) Transfer->HeaderLines.push_back("Range: " + Request.range);
  if (IsSet(Request.ifModifiedSince))
    Transfer->HeaderLines.push_back("If-Modified-Since: " + HttpDate(Request.ifModifiedSince));
  if (IsSet(Request.ifUnmodifiedSince))
    Transfer->HeaderLines.push_back("If-Unmodified-Since: " + HttpDate(Request.ifUnmodifiedSince));
  const FString File = MakeDownloadFile();
  if (File.empty())
    return DeliverRefusal(Completion, bSuccess, ErrorType, ErrorMessage, "No private file for the download");
  Transfer->DownloadFile = File;
  Deliver(
      Transfer, Completion,
      [&bSuccess, &Result, &ErrorType, &ErrorMessage, File](const FS3TransferResult& Reply) {
        const FS3Outcome Outcome = kelvo::s3::OutcomeOf(Reply);
        Result = {};
        if (Outcome.bSuccess) {
          Result.body = File;
          Result.contentLength = IFileManager::Get().FileSize(File);
          Result.contentType = FindHeader(Reply, "Content-Type");
          Result.eTag = FindHeader(Reply, "ETag");
          Result.versionId = FindHeader(Reply, "x-amz-version-id");
        } else {
          ::unlink(File.c_str());
        }
        WriteOutcome(Outcome, bSuccess, ErrorType, ErrorMessage);
      },
      [File] { ::unlink(File.c_str()); });
}

void US3ClientObject::PutObject(UObject* /*WorldContextObject*/, bool& bSuccess, const FPutObjectRequest& Request,
                                FPutObjectResult& Result, ES3Error& ErrorType, FString& ErrorMessage,
                                FS3Completion Completion) {
  FString Error;
  std::shared_ptr<FS3Transfer> Transfer = MakeTransfer("PUT", Request.bucket, Request.key, {}, Error);
  if (Request.key.empty()) Error = "A put needs a key";
  if (Request.file.empty()) Error = "A put needs a file";
  for (const FString* Value : {&Request.contentType, &Request.cacheControl, &Request.contentDisposition,
                               &Request.contentEncoding, &Request.contentLanguage})
    if (!IsHeaderSafe(*Value)) Error = "A header value holds a line break";
  if (!Transfer || !Error.empty()) return DeliverRefusal(Completion, bSuccess, ErrorType, ErrorMessage, Error);
  Transfer->UploadFile = Request.file;
  if (const char* Acl = CannedAclText(Request.ACL)) Transfer->HeaderLines.push_back(FString("x-amz-acl: ") + Acl);
  if (!Request.contentType.empty()) Transfer->HeaderLines.push_back("Content-Type: " + Request.contentType);
  if (!Request.cacheControl.empty()) Transfer->HeaderLines.push_back("Cache-Control: " + Request.cacheControl);
  if (!Request.contentDisposition.empty())
    Transfer->HeaderLines.push_back("Content-Disposition: " + Request.contentDisposition);
  if (!Request.contentEncoding.empty()) Transfer->HeaderLines.push_back("Content-Encoding: " + Request.contentEncoding);
  if (!Request.contentLanguage.empty()) Transfer->HeaderLines.push_back("Content-Language: " + Request.contentLanguage);
  if (IsSet(Request.expires)) Transfer->HeaderLines.push_back("Expires: " + HttpDate(Request.expires));
  Deliver(Transfer, Completion, [&bSuccess, &Result, &ErrorType, &ErrorMessage](const FS3TransferResult& Reply) {
    const FS3Outcome Outcome = kelvo::s3::OutcomeOf(Reply);
    Result = {};
    if (Outcome.bSuccess) {
      Result.eTag = FindHeader(Reply, "ETag");
      Result.versionId = FindHeader(Reply, "x-amz-version-id");
    }
    WriteOutcome(Outcome, bSuccess, ErrorType, ErrorMessage);
  });
}

void US3ClientObject::HeadBucket(UObject* /*WorldContextObject*/, bool& bSuccess, const FHeadBucketRequest& Request,
                                 ES3Error& ErrorType, FString& ErrorMessage, FS3Completion Completion) {
  FString Error;
  std::shared_ptr<FS3Transfer> Transfer = MakeTransfer("HEAD", Request.bucket, {}, {}, Error);
  if (Request.bucket.empty()) Error = "A head-bucket needs a bucket";
  if (!Transfer || !Error.empty()) return DeliverRefusal(Completion, bSuccess, ErrorType, ErrorMessage, Error);
  Deliver(Transfer, Completion, [&bSuccess, &ErrorType, &ErrorMessage](const FS3TransferResult& Reply) {
    WriteOutcome(kelvo::s3::OutcomeOf(Reply), bSuccess, ErrorType, ErrorMessage);
  });
}

void US3ClientObject::ListBuckets(UObject* /*WorldContextObject*/, bool& bSuccess, FListBucketsResult& Result,
                                  ES3Error& ErrorType, FString& ErrorMessage, FS3Completion Completion) {
  FString Error;
  std::shared_ptr<FS3Transfer> Transfer = MakeTransfer("GET", {}, {}, {}, Error);
  if (!Transfer) return DeliverRefusal(Completion, bSuccess, ErrorType, ErrorMessage, Error);
  DeliverParsed(Transfer, Completion, &kelvo::s3::ParseListBuckets, "The bucket list could not be read", bSuccess,
                Result, ErrorType, ErrorMessage);
}
