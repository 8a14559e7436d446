// The data service against the local S3 server over loopback HTTP, and the
// failure double where a request must fail or be counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "cloud/storage/CloudDataService.h"
#include "cloud/storage/tests/StorageTestEnvironment.h"
#include "engine/object/Class.h"
#include "engine/s3/testing/S3FailureServer.h"

namespace {

using kelvo::test::FStorageTestEnvironment;
using kelvo::test::kContentBucket;
using kelvo::test::kUserDataBucket;

// Each test gets its own environment and a fresh, unconnected service. When the environment is not
// ready, SetUp ends at the failed assertion, Service stays null and gtest skips the test body.
class CloudDataServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Env.IsReady()) << Env.Problem();
    Service = NewObject<UAwsDataService>(Env.GameInstance());
  }
  // Idle means only that none of the three requests is under way; whether one succeeded is asked
  // separately. It takes the service as a parameter because one test makes its own.
  static bool Idle(const UAwsDataService* S) {
    return !S->IsHeadBucketBusy() && !S->IsListBucketsBusy() && !S->IsListObjectsBusy();
  }
  bool WaitIdle() const {
    return FStorageTestEnvironment::Pump([this] { return Idle(Service); });
  }

  FStorageTestEnvironment Env;
  UAwsDataService* Service = nullptr;
};

TEST_F(CloudDataServiceTest, ConnectsListsBucketsAndTheContentBucketsObjects) {
  // Objects go into both buckets, so that a listing of the wrong bucket, or of both, would show in
  // the keys compared below.
  ASSERT_TRUE(Env.Server().Put(kContentBucket, "Paks/Forest.pak", "p"));
  ASSERT_TRUE(Env.Server().Put(kContentBucket, "Paks/Studio.pak", "pp"));
  ASSERT_TRUE(Env.Server().Put(kUserDataBucket, "Users/u/Models/a.glb", "m"));

  Service->Connect();
  EXPECT_TRUE(Service->IsHeadBucketBusy()) << "the request is under way until its callback";
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(Service->DidHeadBucketSucceed()) << Service->GetHeadBucketMessage();

  EXPECT_TRUE(Service->RequestBucketList().empty()) << "the list arrives later, in the object";
  EXPECT_TRUE(Service->IsListBucketsBusy());
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(Service->DidListBucketsSucceed()) << Service->GetListBucketsMessage();
  std::vector<FString> Buckets;
  for (const FS3Bucket& Bucket : Service->GetListBucketsResult().buckets) Buckets.push_back(Bucket.name);
  // The test does not depend on the order of the buckets, so the names are sorted before the
  // comparison.
  std::sort(Buckets.begin(), Buckets.end());
  EXPECT_EQ(Buckets, (std::vector<FString>{kContentBucket, kUserDataBucket}));

  Service->RequestObjectList();
  EXPECT_TRUE(Service->IsListObjectsBusy());
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(Service->DidListObjectsSucceed()) << Service->GetListObjectsMessage();
  std::vector<FString> Keys;
  for (const FS3Object& Object : Service->GetListObjectsResult().contents) Keys.push_back(Object.key);
  EXPECT_EQ(Keys, (std::vector<FString>{"Paks/Forest.pak", "Paks/Studio.pak"})) << "the content bucket only";

  // Results stay until the next request of the same kind.
  Service->RequestBucketList();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Service->GetListObjectsResult().contents.size(), 2u);
}

TEST_F(CloudDataServiceTest, WithoutConnectNothingIsRequested) {
  // The double is the endpoint here only to count: had either call made a request without a
  // client, Requests() would not be 0.
  kelvo::test::FS3FailureServer Double;
  ASSERT_TRUE(Double.Start());
  Env.SetEndpoint(Double.Endpoint());
  EXPECT_TRUE(Service->RequestBucketList().empty());
  Service->RequestObjectList();
  // A call that sends nothing must not leave its flag set, or a wait for idle could not succeed.
  EXPECT_TRUE(Idle(Service));
  EXPECT_EQ(Service->GetClient(), nullptr);
  EXPECT_EQ(Double.Requests(), 0);
}

TEST_F(CloudDataServiceTest, ABusyRequestIsNotStartedAgainAndConnectReplacesTheClient) {
  kelvo::test::FS3FailureServer Double;
  ASSERT_TRUE(Double.Start());
  // The double answers with an error and the real server would not, so the result tells which of
  // the two answered the head-bucket.
  Double.SetMode(kelvo::test::FS3FailureServer::EMode::InternalError);
  Env.SetEndpoint(Double.Endpoint());
  Service->Connect();
  // Connect makes the client before it returns. The pointer is kept only for the comparison after
  // the second Connect and is not dereferenced.
  const US3ClientObject* First = Service->GetClient();
  ASSERT_NE(First, nullptr);

  // The second Connect, before the first head-bucket has answered, makes a
  // client for the real server but sends no request.
  Env.SetEndpoint(Env.Server().Endpoint());
  Service->Connect();
  EXPECT_NE(Service->GetClient(), First);
  ASSERT_TRUE(WaitIdle());
  // The request sent through the first client still completes after that client has been replaced,
  // and its result lands in the service.
  EXPECT_EQ(Double.Requests(), 1);
  EXPECT_FALSE(Service->DidHeadBucketSucceed()) << "the answer of the first request, from the double";
  EXPECT_FALSE(Service->GetHeadBucketMessage().empty());

  // Later requests go through the new client to the real server.
  ASSERT_TRUE(Env.Server().Put(kContentBucket, "Paks/Only.pak", "p"));
  Service->RequestObjectList();
  Service->RequestObjectList();  // busy: not sent
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(Service->DidListObjectsSucceed()) << Service->GetListObjectsMessage();
  // Fatal on a mismatch, because the next line indexes the first element.
  ASSERT_EQ(Service->GetListObjectsResult().contents.size(), 1u);
  EXPECT_EQ(Service->GetListObjectsResult().contents[0].key, "Paks/Only.pak");
  // Still 1: the object list did not go through the replaced client.
  EXPECT_EQ(Double.Requests(), 1);
}

TEST_F(CloudDataServiceTest, FailedRequestsLeaveTheirTextAndFreeTheirFlag) {
  struct FCase {
    const char* Name;
    kelvo::test::FS3FailureServer::EMode Mode;
  };
  for (const FCase& Case : {FCase{"500", kelvo::test::FS3FailureServer::EMode::InternalError},
                            FCase{"not XML", kelvo::test::FS3FailureServer::EMode::Garbage},
                            FCase{"cut short", kelvo::test::FS3FailureServer::EMode::TruncatedBody}}) {
    SCOPED_TRACE(Case.Name);
    // A new double and a new service for each case, so that the count starts at 0 and no earlier
    // result or message can satisfy the checks.
    kelvo::test::FS3FailureServer Double;
    ASSERT_TRUE(Double.Start());
    Double.SetMode(Case.Mode);
    Env.SetEndpoint(Double.Endpoint());
    UAwsDataService* S = NewObject<UAwsDataService>(Env.GameInstance());
    // Each kind twice while busy: one request of each reaches the server.
    for (int Twice = 0; Twice < 2; ++Twice) {
      // The second round finds all three flags set. Connect makes another client but sends no
      // head-bucket, and both list calls return without a request.
      S->Connect();
      S->RequestBucketList();
      S->RequestObjectList();
    }
    ASSERT_TRUE(FStorageTestEnvironment::Pump([S] { return Idle(S); }));
    // A head-bucket reads no body: only the 500 fails it.
    if (Case.Mode == kelvo::test::FS3FailureServer::EMode::InternalError) {
      EXPECT_FALSE(S->DidHeadBucketSucceed());
      EXPECT_FALSE(S->GetHeadBucketMessage().empty());
    }
    EXPECT_FALSE(S->DidListBucketsSucceed());
    EXPECT_FALSE(S->GetListBucketsMessage().empty());
    EXPECT_FALSE(S->DidListObjectsSucceed());
    EXPECT_FALSE(S->GetListObjectsMessage().empty());
    // Six calls, three requests: each kind has its own flag, so a busy head-bucket does not hold
    // back the two lists.
    EXPECT_EQ(Double.Requests(), 3);
  }
  // A server that is not there at all.
  Env.SetEndpoint("http://127.0.0.1:1");
  // Service has not been used in this test so far, so its message can only come from this attempt.
  Service->Connect();
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(Service->DidHeadBucketSucceed());
  EXPECT_FALSE(Service->GetHeadBucketMessage().empty());
}

TEST_F(CloudDataServiceTest, TheClassesAndTheirFunctionsAreThereByName) {
  FClassRegistry& Registry = FClassRegistry::Get();
  UClass* Base = Registry.FindByPath("/Script/KelvoCloudServices.CloudDataService");
  UClass* Aws = Registry.FindByPath("/Script/KelvoCloudServices.AwsDataService");
  UClass* Factory = Registry.FindByPath("/Script/KelvoCloudServices.KelvoCloudServiceFactory");
  ASSERT_TRUE(Base && Aws && Factory);
  EXPECT_TRUE(Aws->IsChildOf(Base));
  EXPECT_TRUE(Factory->CanConstruct());
  EXPECT_NE(Factory->Construct(), nullptr);

  // The five operations, for either class; the callbacks of the S3 service.
  const struct {
    const char* Name;
    bool bFound;
  } Table[] = {
      {"Connect", Aws->FindFunction<void(UObject*)>("Connect") != nullptr},
      {"GetItemNames", Aws->FindFunction<std::vector<FString>(UObject*)>("GetItemNames") != nullptr},
      {"RequestBucketList", Aws->FindFunction<std::vector<FString>(UObject*)>("RequestBucketList") != nullptr},
      {"GetText", Aws->FindFunction<FString(UObject*)>("GetText") != nullptr},
      {"RequestObjectList", Aws->FindFunction<void(UObject*)>("RequestObjectList") != nullptr},
      {"OnHeadBucketComplete", Aws->FindFunction<void(UObject*)>("OnHeadBucketComplete") != nullptr},
      {"OnListBucketsComplete", Aws->FindFunction<void(UObject*)>("OnListBucketsComplete") != nullptr},
      {"OnListObjectsComplete", Aws->FindFunction<void(UObject*)>("OnListObjectsComplete") != nullptr},
  };
  // The table is filled with plain booleans first, so a missing function is reported by name and
  // the remaining entries are still checked.
  for (const auto& Entry : Table) EXPECT_TRUE(Entry.bFound) << Entry.Name;

  // By name, each call reaches the object's own class.
  EXPECT_EQ(Service->CallFunctionByName<std::vector<FString>()>("GetItemNames"), (std::vector<FString>{"A", "B", "C"}));
  EXPECT_EQ(Service->CallFunctionByName<FString()>("GetText"), FString());
  // The base class answers the same names with empty lists, and its Connect and RequestObjectList
  // can be called without a client.
  UCloudDataService* Plain = NewObject<UCloudDataService>(Env.GameInstance());
  EXPECT_EQ(Plain->CallFunctionByName<std::vector<FString>()>("GetItemNames"), std::vector<FString>());
  EXPECT_EQ(Plain->CallFunctionByName<std::vector<FString>()>("RequestBucketList"), std::vector<FString>());
  EXPECT_TRUE(Plain->CallFunctionByName<void()>("Connect"));
  EXPECT_TRUE(Plain->CallFunctionByName<void()>("RequestObjectList"));

  ASSERT_TRUE(Service->CallFunctionByName<void()>("Connect"));
  EXPECT_TRUE(Service->IsHeadBucketBusy());
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(Service->DidHeadBucketSucceed()) << Service->GetHeadBucketMessage();
  // A callback called by name only frees its flag.
  ASSERT_TRUE(Service->CallFunctionByName<void()>("RequestObjectList"));
  EXPECT_TRUE(Service->IsListObjectsBusy());
  // The request is still in flight here; the call clears the flag without waiting for the answer
  // or touching the result.
  ASSERT_TRUE(Service->CallFunctionByName<void()>("OnListObjectsComplete"));
  EXPECT_FALSE(Service->IsListObjectsBusy());
  // With the flag already free, WaitIdle would return at once, so the last wait watches for the
  // success of the request instead.
  EXPECT_FALSE(Service->DidListObjectsSucceed()) << "no answer yet";
  // The real answer still lands in the object.
  EXPECT_TRUE(FStorageTestEnvironment::Pump([this] { return Service->DidListObjectsSucceed(); }));
}

}  // namespace
