/*
 * Drives the S3 client against a real local server and against a double that only fails. A test
 * hands the client references to the fields of a target object, then pumps the game thread's queue
 * until the target's counter rises, and reads the fields only after that. A test that makes a
 * second call has to set the counter back to zero first, or the wait ends at once on the old
 * completion. The real server is shared by the whole suite, so stored objects outlive their test
 * and the tests keep to separate keys.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <sstream>

#include <unistd.h>

#include "engine/core/Paths.h"
#include "engine/s3/testing/S3FailureServer.h"
#include "engine/s3/testing/S3ServerProcess.h"
#include "engine/s3/tests/S3TestSupport.h"
#include "engine/s3/tests/S3TestTarget.h"

KELVO_IMPLEMENT_CLASS(US3TestTarget, "S3TestTarget", "/Script/S3Tests")

namespace {

using kelvo::test::FS3FailureServer;
using kelvo::test::FS3ServerProcess;
using kelvo::test::MakeTestClient;
using kelvo::test::PumpUntil;

// A file that cannot be opened reads as an empty string, so a comparison with expected bytes fails
// instead of throwing.
FString ReadFile(const FString& Path) {
  std::ifstream Stream(Path, std::ios::binary);
  std::stringstream Buffer;
  Buffer << Stream.rdbuf();
  return Buffer.str();
}

// Starts one server for all its tests and makes a new client and target for each of them.
class S3ClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Downloads land in a temporary folder of this process alone.
    TempParent() = std::filesystem::temp_directory_path() / ("kelvo-s3-client-" + std::to_string(::getpid()));
    // The folder has to exist before TMPDIR names it, since temp_directory_path reports an error
    // for a path that is not a directory.
    std::filesystem::create_directories(TempParent());
    // Copied before setenv runs, because the pointer from getenv may not survive a change of the
    // variable.
    if (const char* Previous = std::getenv("TMPDIR")) PreviousTmpDir() = Previous;
    ::setenv("TMPDIR", TempParent().c_str(), 1);
    Server = new FS3ServerProcess({"user-data", "content"});
  }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
    // Empty stands for "was not set", so the variable is removed again rather than left behind
    // with an empty value.
    if (PreviousTmpDir().empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", PreviousTmpDir().c_str(), 1);
    }
    // With an error code the removal cannot throw out of the teardown.
    std::error_code Ignored;
    std::filesystem::remove_all(TempParent(), Ignored);
  }
  // A function-local static is built on first use and lets the two static suite hooks share a
  // value without a definition outside the class.
  static std::string& PreviousTmpDir() {
    static std::string Value;
    return Value;
  }
  static std::filesystem::path& TempParent() {
    static std::filesystem::path Path;
    return Path;
  }
  void SetUp() override {
    // A fatal assertion here ends SetUp and makes gtest skip the test body, so no test runs with a
    // null client.
    ASSERT_TRUE(Server->IsRunning()) << Server->GetError();
    Client = MakeTestClient(Server->Endpoint(), FS3ServerProcess::AccessKeyId, Server->SecretKey());
    ASSERT_NE(Client, nullptr);
    Target = NewObject<US3TestTarget>();
  }
  // SetUp may have stopped before the target was made (no server).
  void TearDown() override {
    if (Target) Target->MarkAsGarbage();
  }

  // Binds the completion to the function registered as OnDone, which raises Calls on the target.
  FLatentActionInfo Latent() const { return FLatentActionInfo(0, 1, "OnDone", Target); }
  // Means "at least one completion since Calls was last zero"; a test that needs exactly one has
  // to check the count itself.
  bool Wait() const {
    return PumpUntil([this] { return Target->Calls > 0; });
  }
  // Gets Key of the user-data bucket through By into Target->Got; false when the call never ended.
  bool GetUserData(US3ClientObject* By, const FString& Key) {
    // Without this reset a second call in the same test would be judged by the completion of the
    // first, before its own outputs are written.
    Target->Calls = 0;
    FGetObjectRequest Get;
    Get.bucket = "user-data";
    Get.key = Key;
    By->GetObject(Target, Target->bSuccess, Get, Target->Got, Target->Error, Target->Message, Latent());
    return Wait();
  }

  static inline FS3ServerProcess* Server = nullptr;
  US3ClientObject* Client = nullptr;
  US3TestTarget* Target = nullptr;
};

// The space and the plus sign in the key are characters that URL encoding treats specially, so the
// key has to survive signing and both directions. The stored bytes are first read back through the
// server helper, not the client, so that an upload error cannot be hidden by a matching download
// error.
TEST_F(S3ClientTest, AnObjectPutFromAFileComesBackIntoAPrivateFileOfTheKit) {
  const FString Local = std::filesystem::temp_directory_path() / ("kelvo-s3-put-" + std::to_string(::getpid()));
  // The unnamed stream is closed at the end of this statement, so the bytes are on disk before the
  // upload opens the file.
  std::ofstream(Local, std::ios::binary) << "chair bytes";
  FPutObjectRequest Put;
  Put.bucket = "user-data";
  Put.key = "Users/u/Models/chairs/chair one+.glb";
  Put.file = Local;
  Put.ACL = EAWSObjectCannedACL::private_;
  Client->PutObject(Target, Target->bSuccess, Put, Target->Put, Target->Error, Target->Message, Latent());
  ASSERT_TRUE(Wait());
  std::filesystem::remove(Local);
  ASSERT_TRUE(Target->bSuccess) << Target->Message;
  // Wait has only shown that the count is above zero; this shows that the completion did not run
  // twice.
  EXPECT_EQ(Target->Calls, 1);
  FString Stored;
  ASSERT_TRUE(Server->Get("user-data", Put.key, Stored));
  EXPECT_EQ(Stored, "chair bytes");

  ASSERT_TRUE(GetUserData(Client, Put.key));
  ASSERT_TRUE(Target->bSuccess) << Target->Message;
  EXPECT_EQ(ReadFile(Target->Got.body), "chair bytes");
  // "chair bytes" is 5 + 1 + 5 = 11 bytes.
  EXPECT_EQ(Target->Got.contentLength, 11);
  // The mask keeps the read, write and execute bits of the group; none of them may be set.
  EXPECT_EQ(std::filesystem::status(Target->Got.body).permissions() & std::filesystem::perms::group_all,
            std::filesystem::perms::none);
  // The downloaded file belongs to the caller after a success, so each test that gets one removes
  // it.
  std::filesystem::remove(Target->Got.body);
}

TEST_F(S3ClientTest, ALargeTransferAboveTheFloorRateIsNotCut) {
  // 8 MiB at a floor of 1 MB/s may take 9 s: far more than loopback needs.
  FAWSClientConfiguration Config;
  Config.endpointOverride = Server->Endpoint();
  Config.transferBaseTimeoutMs = 1000;
  Config.transferFloorBytesPerSecond = 1e6;
  US3ClientObject* Floored = US3ClientObject::CreateS3Object(
      {FS3ServerProcess::AccessKeyId, Server->SecretKey(), {}, {}}, Config, EAWSPayloadSigningPolicy::Never, true,
      EAWSUSEast1RegionalEndpointOption::NOT_SET);
  ASSERT_NE(Floored, nullptr);
  const FString Local = std::filesystem::temp_directory_path() / ("kelvo-s3-large-" + std::to_string(::getpid()));
  // 8u << 20 is 8,388,608 bytes: about 8.4 s at the floor rate, on top of the base second.
  const FString Bytes(8u << 20, 'x');
  std::ofstream(Local, std::ios::binary) << Bytes;
  FPutObjectRequest Put;
  Put.bucket = "user-data";
  Put.key = "Users/u/Renders/large.png";
  Put.file = Local;
  Floored->PutObject(Target, Target->bSuccess, Put, Target->Put, Target->Error, Target->Message, Latent());
  ASSERT_TRUE(Wait());
  std::filesystem::remove(Local);
  ASSERT_TRUE(Target->bSuccess) << Target->Message;
  // The download goes through the same client, so the limit is tried in both directions.
  ASSERT_TRUE(GetUserData(Floored, Put.key));
  ASSERT_TRUE(Target->bSuccess) << Target->Message;
  EXPECT_EQ(Target->Got.contentLength, static_cast<int64>(Bytes.size()));
  std::filesystem::remove(Target->Got.body);
}

TEST_F(S3ClientTest, AMissingObjectFailsAndLeavesNoFile) {
  ASSERT_TRUE(GetUserData(Client, "Users/u/Models/none.glb"));
  EXPECT_FALSE(Target->bSuccess);
  EXPECT_EQ(Target->Error, ES3Error::NO_SUCH_KEY);
  // An empty path tells the caller that there is no file to read or remove.
  EXPECT_TRUE(Target->Got.body.empty());
}

// The five keys cover each way a listing can treat a key. With prefix "list/" and delimiter "/",
// "list/a.glb" is listed itself, the two keys below "list/b/" fold into one common prefix, "list/e
// f/" becomes the other, and "other/x.glb" is left out.
TEST_F(S3ClientTest, ListingsWithAndWithoutADelimiter) {
  for (const char* Key : {"list/a.glb", "list/b/c.gltf", "list/b/d.fbx", "list/e f/g.glb", "other/x.glb"})
    ASSERT_TRUE(Server->Put("user-data", Key, "x"));

  FListObjectsV2Request V2;
  V2.bucket = "user-data";
  V2.prefix = "list/";
  V2.delimiter = "/";
  Client->ListObjectsV2(Target, Target->bSuccess, V2, Target->ListingV2, Target->Error, Target->Message, Latent());
  ASSERT_TRUE(Wait());
  ASSERT_TRUE(Target->bSuccess) << Target->Message;
  ASSERT_EQ(Target->ListingV2.contents.size(), 1u);
  EXPECT_EQ(Target->ListingV2.contents[0].key, "list/a.glb");
  ASSERT_EQ(Target->ListingV2.commonPrefixes.size(), 2u);
  EXPECT_EQ(Target->ListingV2.commonPrefixes[0].prefix, "list/b/");
  EXPECT_EQ(Target->ListingV2.commonPrefixes[1].prefix, "list/e f/");

  Target->Calls = 0;
  FListObjectsRequest V1;
  V1.bucket = "user-data";
  V1.prefix = "list/";
  Client->ListObjects(Target, Target->bSuccess, V1, Target->Listing, Target->Error, Target->Message, Latent());
  ASSERT_TRUE(Wait());
  ASSERT_TRUE(Target->bSuccess) << Target->Message;
  std::vector<FString> Keys;
  for (const FS3Object& Object : Target->Listing.contents) Keys.push_back(Object.key);
  // Without a delimiter nothing is folded: the four keys under the prefix come back in key order,
  // at whatever depth they lie, and there are no common prefixes.
  EXPECT_EQ(Keys, (std::vector<FString>{"list/a.glb", "list/b/c.gltf", "list/b/d.fbx", "list/e f/g.glb"}));
  EXPECT_TRUE(Target->Listing.commonPrefixes.empty());
}

TEST_F(S3ClientTest, BucketsAreHeadedAndListed) {
  FHeadBucketRequest Head;
  Head.bucket = "content";
  Client->HeadBucket(Target, Target->bSuccess, Head, Target->Error, Target->Message, Latent());
  ASSERT_TRUE(Wait());
  EXPECT_TRUE(Target->bSuccess) << Target->Message;

  Target->Calls = 0;
  Head.bucket = "no-such-bucket";
  Client->HeadBucket(Target, Target->bSuccess, Head, Target->Error, Target->Message, Latent());
  ASSERT_TRUE(Wait());
  // Only the failure is checked, not its code: a reply to HEAD has no body, so the server cannot
  // send its XML error with it.
  EXPECT_FALSE(Target->bSuccess);

  Target->Calls = 0;
  Client->ListBuckets(Target, Target->bSuccess, Target->Buckets, Target->Error, Target->Message, Latent());
  ASSERT_TRUE(Wait());
  ASSERT_TRUE(Target->bSuccess) << Target->Message;
  std::vector<FString> Names;
  for (const FS3Bucket& Bucket : Target->Buckets.buckets) Names.push_back(Bucket.name);
  // The names come back sorted, not in the order in which the suite gave them to the server. The
  // exact comparison also means that no test of this suite may leave another bucket behind.
  EXPECT_EQ(Names, (std::vector<FString>{"content", "user-data"}));
}

// The key id is the right one and only the secret differs, so the refusal has to come from the
// signature check and not from an unknown key.
TEST_F(S3ClientTest, AWrongSecretIsRefusedByTheServer) {
  US3ClientObject* Wrong = MakeTestClient(Server->Endpoint(), FS3ServerProcess::AccessKeyId, FString(40, 'x'));
  FListObjectsV2Request Request;
  Request.bucket = "user-data";
  Wrong->ListObjectsV2(Target, Target->bSuccess, Request, Target->ListingV2, Target->Error, Target->Message, Latent());
  ASSERT_TRUE(Wait());
  EXPECT_FALSE(Target->bSuccess);
  EXPECT_EQ(Target->Error, ES3Error::SIGNATURE_DOES_NOT_MATCH);
  // The text of the failure must not carry the server's secret.
  EXPECT_EQ(Target->Message.find(Server->SecretKey()), FString::npos);
}

// Neither request can go out: the first has a slash in its bucket name, the second a source file
// that does not exist. Both must still run the completion, since a caller that waits for it would
// otherwise wait forever, and the two causes keep separate error codes.
TEST_F(S3ClientTest, RequestsThatCannotBeSentStillCompleteAsFailures) {
  FGetObjectRequest Get;
  Get.bucket = "bad/bucket";
  Get.key = "k";
  Client->GetObject(Target, Target->bSuccess, Get, Target->Got, Target->Error, Target->Message, Latent());
  ASSERT_TRUE(Wait());
  EXPECT_FALSE(Target->bSuccess);
  EXPECT_EQ(Target->Error, ES3Error::INVALID_PARAMETER_VALUE);

  Target->Calls = 0;
  FPutObjectRequest Put;
  Put.bucket = "user-data";
  Put.key = "k";
  Put.file = "/nonexistent/kelvo/file";
  Client->PutObject(Target, Target->bSuccess, Put, Target->Put, Target->Error, Target->Message, Latent());
  ASSERT_TRUE(Wait());
  EXPECT_FALSE(Target->bSuccess);
  EXPECT_EQ(Target->Error, ES3Error::LOCAL_FILE);
}

TEST_F(S3ClientTest, ATargetThatDiedIsNotCalledAndItsDownloadIsRemoved) {
  ASSERT_TRUE(Server->Put("user-data", "gone/target.glb", "bytes"));
  // Outputs outside the target, so that the test can look at them afterwards.
  bool bSuccess = true;
  FGetObjectResult Result;
  ES3Error Error = ES3Error::UNKNOWN;
  // A word that no reply would bring, so that a write to the output shows.
  FString Message = "untouched";
  FGetObjectRequest Get;
  Get.bucket = "user-data";
  Get.key = "gone/target.glb";
  US3TestTarget* Doomed = NewObject<US3TestTarget>();
  Client->GetObject(Doomed, bSuccess, Get, Result, Error, Message, FLatentActionInfo(0, 1, "OnDone", Doomed));
  // Nothing pumps the queue between the call and this line, so a completion that arrives through
  // the queue finds its target already dead.
  Doomed->MarkAsGarbage();
  CollectGarbage();
  // A second download of the same object, for a live target, reveals the folder in which the
  // client puts its files; the dead target's path is never reported.
  Client->GetObject(Target, Target->bSuccess, Get, Target->Got, Target->Error, Target->Message, Latent());
  ASSERT_TRUE(Wait());
  ASSERT_TRUE(Target->bSuccess) << Target->Message;
  const std::filesystem::path Folder = std::filesystem::path(Target->Got.body).parent_path();
  std::filesystem::remove(Target->Got.body);
  // Counts every entry of the folder, so a body that an earlier test left there would keep the
  // count above zero. The live target's file is removed just above for the same reason.
  auto FilesLeft = [&Folder] {
    return std::distance(std::filesystem::directory_iterator(Folder), std::filesystem::directory_iterator());
  };
  EXPECT_TRUE(PumpUntil([&] { return FilesLeft() == 0; })) << "the dead target's download is still in " << Folder;
  EXPECT_EQ(Message, "untouched");
  EXPECT_TRUE(bSuccess);
}

TEST_F(S3ClientTest, ATypedCompletionRunsItsMethodOnlyWhileItsTargetLives) {
  ASSERT_TRUE(Server->Put("user-data", "typed/file.glb", "typed bytes"));
  FGetObjectRequest Get;
  Get.bucket = "user-data";
  Get.key = "typed/file.glb";
  // Binds a method of the target directly, so these completions raise TypedCalls and leave Calls
  // alone. The same value serves several calls.
  const FS3Completion Typed = FS3Completion::Of(Target, &US3TestTarget::OnTyped);
  const auto WaitTyped = [this] { return PumpUntil([this] { return Target->TypedCalls > 0; }); };

  // A reply and a request that cannot be sent both reach the method, not the named function.
  Client->GetObject(Target, Target->bSuccess, Get, Target->Got, Target->Error, Target->Message, Typed);
  ASSERT_TRUE(WaitTyped());
  ASSERT_TRUE(Target->bSuccess) << Target->Message;
  EXPECT_EQ(ReadFile(Target->Got.body), "typed bytes");
  std::filesystem::remove(Target->Got.body);
  Target->TypedCalls = 0;
  // The bucket stays empty, which is enough to make the request unsendable.
  FHeadBucketRequest Head;
  Client->HeadBucket(Target, Target->bSuccess, Head, Target->Error, Target->Message, Typed);
  ASSERT_TRUE(WaitTyped());
  EXPECT_FALSE(Target->bSuccess);
  EXPECT_EQ(Target->Error, ES3Error::INVALID_PARAMETER_VALUE);
  // Had either call gone through the named function, OnDone would have raised this count.
  EXPECT_EQ(Target->Calls, 0);

  // A target that died before the reply is skipped; its outputs stay untouched.
  bool bSuccess = true;
  FGetObjectResult Result;
  ES3Error Error = ES3Error::UNKNOWN;
  FString Message = "untouched";
  US3TestTarget* Doomed = NewObject<US3TestTarget>();
  Client->GetObject(Doomed, bSuccess, Get, Result, Error, Message, FS3Completion::Of(Doomed, &US3TestTarget::OnTyped));
  Doomed->MarkAsGarbage();
  CollectGarbage();
  Target->TypedCalls = 0;
  // Waiting for this call pumps the queue, which gives the dead target's reply the chance to
  // arrive before the outputs are checked.
  Client->GetObject(Target, Target->bSuccess, Get, Target->Got, Target->Error, Target->Message, Typed);
  ASSERT_TRUE(WaitTyped());
  std::filesystem::remove(Target->Got.body);
  EXPECT_EQ(Message, "untouched");
  EXPECT_TRUE(bSuccess);
  EXPECT_TRUE(Result.body.empty());
}

class S3FailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the client is made, because the endpoint contains the port that Start
    // binds.
    ASSERT_TRUE(Double.Start());
    // A short stall limit keeps the stall case quick.
    Client = MakeTestClient(Double.Endpoint(), "AKIAKELVOTESTKEY0001", FString(40, 's'), 1000);
    Target = NewObject<US3TestTarget>();
  }
  // SetUp may have stopped before the target was made (no server).
  void TearDown() override {
    if (Target) Target->MarkAsGarbage();
  }
  FLatentActionInfo Latent() const { return FLatentActionInfo(0, 1, "OnDone", Target); }

  FS3FailureServer Double;
  US3ClientObject* Client = nullptr;
  US3TestTarget* Target = nullptr;
};

// Each case breaks the reply at another point: an error status with an S3 body, headers followed
// by silence until the 1000 ms stall limit, and a body that ends after 10 of 1000 bytes. Each has
// to give its own error code.
TEST_F(S3FailureTest, FailedRepliesAreToldApartAndLeaveNoFile) {
  struct FCase {
    FS3FailureServer::EMode Mode;
    ES3Error Expected;
  };
  const FCase Cases[] = {
      {FS3FailureServer::EMode::InternalError, ES3Error::INTERNAL_FAILURE},
      {FS3FailureServer::EMode::Stall, ES3Error::REQUEST_TIMEOUT},
      {FS3FailureServer::EMode::TruncatedBody, ES3Error::NETWORK_CONNECTION},
  };
  for (const FCase& Case : Cases) {
    Double.SetMode(Case.Mode);
    Target->Calls = 0;
    // The opposite of the expected result, so that a false left by the previous case cannot pass
    // for this one.
    Target->bSuccess = true;
    FGetObjectRequest Get;
    Get.bucket = "user-data";
    Get.key = "k.glb";
    Client->GetObject(Target, Target->bSuccess, Get, Target->Got, Target->Error, Target->Message, Latent());
    ASSERT_TRUE(PumpUntil([this] { return Target->Calls > 0; })) << static_cast<int>(Case.Mode);
    EXPECT_FALSE(Target->bSuccess) << static_cast<int>(Case.Mode);
    EXPECT_EQ(Target->Error, Case.Expected) << LexToString(Target->Error) << " " << Target->Message;
    EXPECT_TRUE(Target->Got.body.empty());
  }
}

// A byte every half second stays well inside the 3000 ms stall limit. The promised 100,000 bytes
// at 1000 bytes a second would allow 1.5 s + 100 s, far beyond the 20 s guard of the wait, so the
// test passes only when time is granted for bytes that have really come: a few bytes add a few
// milliseconds to the base of 1.5 s.
TEST_F(S3FailureTest, AReplyThatTricklesIsCutByTheTimeItsBytesAllow) {
  // Two bytes a second never trips the stall limit; the size-scaled limit ends it.
  FAWSClientConfiguration Config;
  Config.endpointOverride = Double.Endpoint();
  Config.requestTimeoutMs = 3000;
  Config.transferBaseTimeoutMs = 1500;
  Config.transferFloorBytesPerSecond = 1000;
  US3ClientObject* Slow = US3ClientObject::CreateS3Object({"AKIAKELVOTESTKEY0001", FString(40, 's'), {}, {}}, Config,
                                                          EAWSPayloadSigningPolicy::Never, true,
                                                          EAWSUSEast1RegionalEndpointOption::NOT_SET);
  ASSERT_NE(Slow, nullptr);
  Double.SetMode(FS3FailureServer::EMode::Trickle);
  const FString Local = std::filesystem::temp_directory_path() / ("kelvo-s3-trickle-" + std::to_string(::getpid()));
  std::ofstream(Local, std::ios::binary) << "render bytes";
  // The double trickles its reply to a PUT as well, so an upload whose 12 bytes are long sent is
  // still held up by the answer.
  for (const char* Method : {"GET", "PUT"}) {
    Target->Calls = 0;
    Target->bSuccess = true;
    const auto Started = std::chrono::steady_clock::now();
    // Made into a string first, since comparing two char pointers would compare addresses and not
    // text.
    if (FString(Method) == "GET") {
      FGetObjectRequest Get;
      Get.bucket = "user-data";
      Get.key = "k.glb";
      Slow->GetObject(Target, Target->bSuccess, Get, Target->Got, Target->Error, Target->Message, Latent());
    } else {
      FPutObjectRequest Put;
      Put.bucket = "user-data";
      Put.key = "Users/u/Renders/k.png";
      Put.file = Local;
      Slow->PutObject(Target, Target->bSuccess, Put, Target->Put, Target->Error, Target->Message, Latent());
    }
    ASSERT_TRUE(PumpUntil([this] { return Target->Calls > 0; }, std::chrono::seconds(20))) << Method;
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
    EXPECT_FALSE(Target->bSuccess) << Method;
    EXPECT_EQ(Target->Error, ES3Error::REQUEST_TIMEOUT) << Method << " " << Target->Message;
    // Slightly below the base of 1.5 s, to leave room for timer tolerance.
    EXPECT_GE(Seconds, 1.4) << Method << ": the base allowance comes first";
    EXPECT_TRUE(Target->Got.body.empty());
  }
  std::filesystem::remove(Local);
}

// The status is 200, so only the parser can notice the fault; the call must fail and not report an
// empty listing.
TEST_F(S3FailureTest, AReplyThatIsNotAListingFailsTheListing) {
  Double.SetMode(FS3FailureServer::EMode::Garbage);
  FListObjectsV2Request Request;
  Request.bucket = "user-data";
  Client->ListObjectsV2(Target, Target->bSuccess, Request, Target->ListingV2, Target->Error, Target->Message, Latent());
  ASSERT_TRUE(PumpUntil([this] { return Target->Calls > 0; }));
  EXPECT_FALSE(Target->bSuccess);
  EXPECT_EQ(Target->Error, ES3Error::INVALID_RESPONSE);
}

TEST(S3ClientCreateTest, UnusableSettingsMakeNoClient) {
  FAWSClientConfiguration Config;
  const FAWSCredentials Keys{"AKIAKELVOTESTKEY0001", FString(40, 's'), {}, {}};
  auto Make = [](const FAWSCredentials& K, const FAWSClientConfiguration& C) {
    return US3ClientObject::CreateS3Object(K, C, EAWSPayloadSigningPolicy::Never, true,
                                           EAWSUSEast1RegionalEndpointOption::NOT_SET);
  };
  // The control case: these keys with the default settings do make a client, so each null below
  // comes from the one value that was changed.
  EXPECT_NE(Make(Keys, Config), nullptr);
  EXPECT_EQ(Make({"", "secret", {}, {}}, Config), nullptr);
  EXPECT_EQ(Make({"id", "", {}, {}}, Config), nullptr);
  FAWSClientConfiguration BadRegion = Config;
  BadRegion.region = "us-east-1:evil";
  EXPECT_EQ(Make(Keys, BadRegion), nullptr);
  FAWSClientConfiguration Remote = Config;
  // Plain http is refused for this remote host, while the fixtures above use it freely with
  // 127.0.0.1.
  Remote.endpointOverride = "http://storage.example.test";
  EXPECT_EQ(Make(Keys, Remote), nullptr);
}

}  // namespace
