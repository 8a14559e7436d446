/*
 * Starts the render service as a separate process for each test and drives it over TLS with
 * hand-built multipart bodies. The helpers build on each other: one formats a field, one joins
 * fields and an optional file part into a body, and the fixture sends that body to the route of a
 * step. A job needs the steps in order, because the collection id goes into the request that
 * creates the job, and both ids go into uploads and the release. The tests check the replies and
 * then read the service's own account of jobs and requests through its control routes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tools/render-service/testing/RenderServiceProcess.h"

namespace {

using kelvo::test::FRenderServiceProcess;
using kelvo::test::FTlsServiceProcess;
using nlohmann::json;

// Letters and digits only, since the service refuses to start with any other character in its key.
constexpr const char* kKey = "K3yOfTheTestService0123456789";
// The boundary B-1 is also written out in Field and Form; all of them must change together, or the
// bodies no longer match their content type.
constexpr const char* kType = "multipart/form-data; boundary=B-1";
constexpr const char* kMessage = R"({"Source" : "KELVO App ver. 0.1.0", "uid" : "u1"})";

// The part starts with its own CRLF, even the first one in a body, and ends right after the value.
// The next part or the closing delimiter supplies the CRLF that ends the value.
std::string Field(const std::string& Name, const std::string& Value) {
  return "\r\n--B-1\r\nContent-Disposition: form-data; name=\"" + Name + "\"\r\n\r\n" + Value;
}
// bFile is separate from FileBytes so that a file part with no bytes differs from no file part.
// The file part follows the fields because the layout allows it only in last place.
std::string Form(const std::vector<std::pair<std::string, std::string>>& Fields, const std::string& FileBytes = "",
                 bool bFile = false) {
  std::string Body;
  for (const auto& [Name, Value] : Fields) Body += Field(Name, Value);
  if (bFile)
    Body +=
        "\r\n--B-1\r\nContent-Disposition: form-data; name=\"file\"; filename=\"p.zip\"\r\n"
        "Content-Type: application/zip\r\n\r\n" +
        FileBytes;
  return Body + "\r\n--B-1--\r\n";
}

class RenderServiceTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running against a service that did not start.
  void SetUp() override { ASSERT_TRUE(Service.Started()) << Service.GetError(); }

  FTlsServiceProcess::FReply Post(const std::string& Path, const std::string& Body, const char* Type = kType,
                                  const char* Key = kKey) const {
    // An empty Key still sends "?key=", with nothing after it.
    return Service.Get().Send("POST", Path + "?key=" + Key, Body, {}, Type);
  }
  // The status is not checked: on a refusal the text of the refusal comes back in place of an id.
  std::string NewCollection() const { return Post("/job/createJobCollection", "", nullptr).Body; }
  std::string NewJob(const std::string& Collection) const {
    return Post("/job/create", Form({{"taskID", "App-3"}, {"message", kMessage}, {"jobCollectionUUID", Collection}}))
        .Body;
  }
  // The filename field repeats the p.zip that Form writes into the file part; a request where the
  // two differ is refused.
  FTlsServiceProcess::FReply Upload(const std::string& Collection, const std::string& Job,
                                    const std::string& Bytes) const {
    return Post("/files/upload", Form({{"taskID", "app-2"},
                                       {"message", kMessage},
                                       {"jobCollectionUUID", Collection},
                                       {"jobID", Job},
                                       {"filename", "p.zip"}},
                                      Bytes, true));
  }
  FTlsServiceProcess::FReply Release(const std::string& Collection, const std::string& Job) const {
    return Post("/job/release",
                Form({{"taskID", "app-3"}, {"message", kMessage}, {"jobCollectionUUID", Collection}, {"jobID", Job}}));
  }

  // GoogleTest builds a new fixture for each test, so each starts with its own process and no
  // jobs, and jobs can be looked up by index.
  FRenderServiceProcess Service{kKey};
};

TEST_F(RenderServiceTest, ChunksAreJoinedInOrderAndComparedAtTheRelease) {
  const std::string Zip = (Service.Get().GetFolder() / "expected.zip").string();
  // The temporary stream is closed at the end of this statement, so the bytes are on disk before
  // the service is told of the file.
  std::ofstream(Zip, std::ios::binary) << "first-second";
  ASSERT_TRUE(Service.Expect(Zip));
  const std::string Collection = NewCollection();
  const std::string Job = NewJob(Collection);
  ASSERT_FALSE(Job.empty());
  const FTlsServiceProcess::FReply Link =
      Post("/job/getLink", Form({{"taskID", "app-2"}, {"message", kMessage}, {"jobCollectionUUID", Collection}}));
  ASSERT_EQ(Link.Status, 200);
  EXPECT_EQ(json::parse(Link.Body)["url"], "/job/view?jobID=" + Job);
  EXPECT_EQ(Upload(Collection, Job, "first-").Status, 200);
  EXPECT_EQ(Upload(Collection, Job, "second").Status, 200);
  EXPECT_EQ(Release(Collection, Job).Status, 200);
  EXPECT_EQ(Release(Collection, Job).Status, 409) << "released once";
  const json Jobs = Service.Jobs();
  ASSERT_EQ(Jobs.size(), 1u);
  EXPECT_EQ(Jobs[0]["chunks"], json::array({6, 6}));
  EXPECT_EQ(Jobs[0]["matched"], true);
  EXPECT_EQ(Jobs[0]["released"], true);

  // The same chunks in the other order are another package.
  const std::string Other = NewJob(Collection);
  // "secondfirst-" has the same 12 bytes in length as the expected "first-second", so only a
  // comparison of content can tell them apart.
  EXPECT_EQ(Upload(Collection, Other, "second").Status, 200);
  EXPECT_EQ(Upload(Collection, Other, "first-").Status, 200);
  EXPECT_EQ(Release(Collection, Other).Status, 409);
  EXPECT_EQ(Service.Jobs()[1]["released"], false);
}

TEST_F(RenderServiceTest, RequestsThatAreNotExactlyRightAreRefused) {
  const std::string Collection = NewCollection();
  const std::string Job = NewJob(Collection);
  struct FCase {
    const char* What;
    std::string Path;
    std::string Body;
    const char* Type;
    const char* Key;
    int Status;
  };
  const auto Fields3 = [&](const char* Task, const std::string& Message, const std::string& Id) {
    return Form({{"taskID", Task}, {"message", Message}, {"jobCollectionUUID", Id}});
  };
  // Each case departs from a valid request in one respect: 403 answers a bad key, 404 an unknown
  // id and 400 a malformed request.
  const FCase Cases[] = {
      {"wrong key", "/job/createJobCollection", "", nullptr, "wrong", 403},
      {"no key", "/job/createJobCollection", "", nullptr, "", 403},
      {"a collection with a body", "/job/createJobCollection", "x", nullptr, kKey, 400},
      {"a collection with a form type", "/job/createJobCollection", "", kType, kKey, 400},
      {"job with the link's taskID", "/job/create", Fields3("app-2", kMessage, Collection), kType, kKey, 400},
      {"job with an unknown collection", "/job/create", Fields3("App-3", kMessage, "nope"), kType, kKey, 404},
      {"job with a broken message", "/job/create", Fields3("App-3", "{\"Source\" : \"x\"}", Collection), kType, kKey,
       400},
      {"job with fields in another order", "/job/create",
       Form({{"message", kMessage}, {"taskID", "App-3"}, {"jobCollectionUUID", Collection}}), kType, kKey, 400},
      {"link with the job's taskID", "/job/getLink", Fields3("App-3", kMessage, Collection), kType, kKey, 400},
      {"upload without the file part", "/files/upload",
       Form({{"taskID", "app-2"},
             {"message", kMessage},
             {"jobCollectionUUID", Collection},
             {"jobID", Job},
             {"filename", "p.zip"}}),
       kType, kKey, 400},
      {"upload of another file name", "/files/upload",
       Form({{"taskID", "app-2"},
             {"message", kMessage},
             {"jobCollectionUUID", Collection},
             {"jobID", Job},
             {"filename", "q.zip"}},
            "x", true),
       kType, kKey, 400},
      {"release of an unknown job", "/job/release",
       Form({{"taskID", "app-3"}, {"message", kMessage}, {"jobCollectionUUID", Collection}, {"jobID", "nope"}}), kType,
       kKey, 404},
      {"release with the small-a job taskID", "/job/release",
       Form({{"taskID", "App-3"}, {"message", kMessage}, {"jobCollectionUUID", Collection}, {"jobID", Job}}), kType,
       kKey, 400},
  };
  for (const FCase& Case : Cases) {
    const FTlsServiceProcess::FReply Reply = Post(Case.Path, Case.Body, Case.Type, Case.Key);
    EXPECT_EQ(Reply.Status, Case.Status) << Case.What << ": " << Reply.Body;
  }
  // One byte over the chunk limit, yet with its form fields still below the 8,065,536 bytes
  // allowed for a whole request, so it is the chunk limit that is crossed.
  EXPECT_EQ(Upload(Collection, Job, std::string(8'000'001, 'x')).Status, 413) << "more than a chunk may hold";
  const std::string Requests = Service.Requests().dump();
  EXPECT_EQ(Requests.find(kKey), std::string::npos) << "the record never holds the key";
}

TEST_F(RenderServiceTest, ScriptedRefusalsCanPickOneChunk) {
  const std::string Collection = NewCollection();
  const std::string Job = NewJob(Collection);
  // The rule lets "a" through, answers "b" with 503 and is then used up, so "c" is accepted.
  ASSERT_TRUE(Service.Script({{"path", "/files/upload"}, {"status", 503}, {"skip", 1}, {"times", 1}}));
  EXPECT_EQ(Upload(Collection, Job, "a").Status, 200);
  EXPECT_EQ(Upload(Collection, Job, "b").Status, 503);
  EXPECT_EQ(Upload(Collection, Job, "c").Status, 200);
  EXPECT_EQ(Service.Jobs()[0]["chunks"], json::array({1, 1})) << "a refused chunk is not kept";
  ASSERT_TRUE(Service.SetLink("https://elsewhere.test/{collection}/{job}"));
  const FTlsServiceProcess::FReply Link =
      Post("/job/getLink", Form({{"taskID", "app-2"}, {"message", kMessage}, {"jobCollectionUUID", Collection}}));
  EXPECT_EQ(json::parse(Link.Body)["url"], "https://elsewhere.test/" + Collection + "/" + Job);
}

}  // namespace
