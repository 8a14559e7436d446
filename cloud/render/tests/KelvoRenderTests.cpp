/*
 * Runs the upload action against a test service and checks both sides: the events the action
 * broadcasts and the requests the service recorded. Most tests write a zip of a chosen size,
 * script a refusal where one is wanted, submit the zip and compare the events, paths or job
 * records. The expected form bodies are templates whose placeholders are filled from the recorded
 * requests and jobs, since the boundary and the ids are known only after a run. Loops over several
 * cases either reset the service before each one or check at the end that no request was made at
 * all.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "cloud/render/RenderMultipart.h"
#include "cloud/render/tests/RenderTestSupport.h"
#include "engine/core/Log.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace {

using kelvo::test::FRenderEvent;
using kelvo::test::kRenderServiceKey;
using kelvo::test::WriteZipOfSize;
using nlohmann::json;

std::string ReadBytes(const std::filesystem::path& Path) {
  // Opened in binary mode because the content is compared with the uploaded bytes one by one.
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Bytes;
  Bytes << In.rdbuf();
  return Bytes.str();
}

// Turns each pair of hex digits into one byte, so "0d0a" becomes CR LF. A single digit left at the
// end is ignored, and a pair that does not start with a hex digit makes stoi throw.
std::string FromHex(const std::string& Hex) {
  std::string Bytes;
  for (std::size_t Index = 0; Index + 1 < Hex.size(); Index += 2)
    Bytes += static_cast<char>(std::stoi(Hex.substr(Index, 2), nullptr, 16));
  return Bytes;
}

std::string Replace(std::string Text, const std::string& From, const std::string& To) {
  // The search goes on behind the inserted text, so a replacement that holds the placeholder
  // itself cannot loop for ever. From must not be empty, as an empty text is found at every
  // position.
  for (std::size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
    Text.replace(At, From.size(), To);
  return Text;
}

class KelvoRenderTest : public kelvo::test::RenderServiceTestBase {
 protected:
  FString ZipPath(const char* Name = "CloudJob_1.zip") const { return (TempDir() / Name).string(); }
  // Builds the expected link from the job id the service recorded, not from what the action
  // reported, so the two can be compared.
  FString LinkOf(const json& Job) const {
    return Service.BaseUrl() + "/job/view?jobID=" + Job["job"].get<std::string>();
  }
};

// The bodies as the service reads them, written out by hand; {B} is the
// action's boundary, {C} and {J} the service's ids, {V} the version.
constexpr const char* kCreateJobForm =
    "\r\n--{B}\r\nContent-Disposition: form-data; name=\"taskID\"\r\n\r\nApp-3"
    "\r\n--{B}\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\n"
    "{\"Source\" : \"KELVO App ver. {V}\", \"uid\" : \"uid-\\\"ada\\\"\"}"
    "\r\n--{B}\r\nContent-Disposition: form-data; name=\"jobCollectionUUID\"\r\n\r\n{C}"
    "\r\n--{B}--\r\n";
// Has no jobID field although the job exists by then; the link is asked for with the collection id
// alone.
constexpr const char* kGetLinkForm =
    "\r\n--{B}\r\nContent-Disposition: form-data; name=\"taskID\"\r\n\r\napp-2"
    "\r\n--{B}\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\n"
    "{\"Source\" : \"KELVO App ver. {V}\", \"uid\" : \"uid-\\\"ada\\\"\"}"
    "\r\n--{B}\r\nContent-Disposition: form-data; name=\"jobCollectionUUID\"\r\n\r\n{C}"
    "\r\n--{B}--\r\n";
// Ends with the blank line before the file's first byte. The test adds the zip's bytes and the
// closing boundary, because the zip's content is not fixed text.
constexpr const char* kUploadFormHead =
    "\r\n--{B}\r\nContent-Disposition: form-data; name=\"taskID\"\r\n\r\napp-2"
    "\r\n--{B}\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\n"
    "{\"Source\" : \"KELVO App ver. {V}\", \"uid\" : \"uid-\\\"ada\\\"\"}"
    "\r\n--{B}\r\nContent-Disposition: form-data; name=\"jobCollectionUUID\"\r\n\r\n{C}"
    "\r\n--{B}\r\nContent-Disposition: form-data; name=\"jobID\"\r\n\r\n{J}"
    "\r\n--{B}\r\nContent-Disposition: form-data; name=\"filename\"\r\n\r\nCloudJob_1.zip"
    "\r\n--{B}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"CloudJob_1.zip\"\r\n"
    "Content-Type: application/zip\r\n\r\n";
// Differs from the create form in the lower-case taskID and in the added jobID.
constexpr const char* kReleaseForm =
    "\r\n--{B}\r\nContent-Disposition: form-data; name=\"taskID\"\r\n\r\napp-3"
    "\r\n--{B}\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\n"
    "{\"Source\" : \"KELVO App ver. {V}\", \"uid\" : \"uid-\\\"ada\\\"\"}"
    "\r\n--{B}\r\nContent-Disposition: form-data; name=\"jobCollectionUUID\"\r\n\r\n{C}"
    "\r\n--{B}\r\nContent-Disposition: form-data; name=\"jobID\"\r\n\r\n{J}"
    "\r\n--{B}--\r\n";

TEST_F(KelvoRenderTest, TheFiveRequestsAreTheServicesFormsByteForByte) {
  // The quotes in the user id show the escaping: the templates expect them as \" inside the JSON
  // message, where bare quotes would end the string early.
  FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("uid-\"ada\"");
  // 160 bytes fit in one chunk, which gives exactly one upload and so five requests in all.
  WriteZipOfSize(ZipPath(), 160);
  // Must exist before the submission, as the checks at the end look for lines logged while the
  // chain ran.
  FScopedLogCapture Log;
  const std::vector<FRenderEvent> Events = Submit(ZipPath());

  const json Jobs = Service.Jobs();
  ASSERT_EQ(Jobs.size(), 1u);
  const FString Link = LinkOf(Jobs[0]);
  // The link event carries 0 of 0 because the number of chunks is worked out only when the upload
  // starts, after that event.
  EXPECT_EQ(Events, (std::vector<FRenderEvent>{{"link", Link, ZipPath(), 0, 0},
                                               {"chunk", Link, ZipPath(), 1, 1},
                                               {"success", Link, ZipPath(), 1, 1}}));

  const json Requests = Service.Requests();
  ASSERT_EQ(Requests.size(), 5u);
  EXPECT_EQ(Requests[0]["path"], "/job/createJobCollection");
  EXPECT_EQ(Requests[0]["contentTypes"], 0) << "no Content-Type";
  EXPECT_EQ(Requests[0]["bodyBytes"], 0) << "no body";

  // The boundary ends in a random number, so it is read from the first form and then required of
  // all the others.
  const std::string Type = Requests[1]["contentType"].get<std::string>();
  const std::string Prefix = std::string("multipart/form-data; boundary=") + kelvo::cloud_render::kBoundaryStem;
  ASSERT_TRUE(Type.starts_with(Prefix)) << Type;
  const std::string Number = Type.substr(Prefix.size());
  ASSERT_FALSE(Number.empty());
  // Checked before stoi, which would accept a text such as "12x" and stop at the letter.
  EXPECT_EQ(Number.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_LE(std::stoi(Number), 32767);
  const std::string Boundary = Type.substr(std::string("multipart/form-data; boundary=").size());

  // Fills a template with this run's values. The fixture is taken by const reference and copied by
  // Replace, so the templates stay usable for the next step.
  auto Expected = [&](const std::string& Fixture) {
    std::string Text = Replace(Fixture, "{B}", Boundary);
    Text = Replace(std::move(Text), "{C}", Jobs[0]["collection"].get<std::string>());
    Text = Replace(std::move(Text), "{J}", Jobs[0]["job"].get<std::string>());
    return Replace(std::move(Text), "{V}", UKelvoSubsystem::GetVersionText().ToString());
  };
  struct FStep {
    const char* Path;
    std::string Body;
  };
  const FStep Steps[] = {
      {"/job/create", Expected(kCreateJobForm)},
      {"/job/getLink", Expected(kGetLinkForm)},
      {"/files/upload", Expected(kUploadFormHead) + ReadBytes(ZipPath()) + Expected("\r\n--{B}--\r\n")},
      {"/job/release", Expected(kReleaseForm)},
  };
  for (std::size_t Index = 0; Index < std::size(Steps); ++Index) {
    // Index + 1 skips the collection request, which has no form and was checked above.
    const json& Request = Requests[Index + 1];
    EXPECT_EQ(Request["path"], Steps[Index].Path);
    EXPECT_EQ(Request["contentType"], Type) << "one boundary for the whole action";
    // The body arrives as hex because JSON strings cannot hold the arbitrary bytes of a zip.
    EXPECT_EQ(FromHex(Request["bodyHex"].get<std::string>()), Steps[Index].Body) << Steps[Index].Path;
    EXPECT_EQ(Request["keyValid"], true);
  }

  // The key travels only in the request URLs.
  EXPECT_EQ(OpenedLinks(true), (std::vector<std::string>{Link}));
  // An event URL that held the key would pass it on to whatever listens to the action.
  for (const FRenderEvent& Event : Events) EXPECT_EQ(Event.Url.find(kRenderServiceKey), FString::npos);
  EXPECT_FALSE(Log.Contains(kRenderServiceKey));
  EXPECT_TRUE(Log.Contains("/job/release")) << "the steps are logged, without the key";
}

TEST_F(KelvoRenderTest, ZipsAreSentInChunksThatTheServiceJoinsToTheSameZip) {
  struct FCase {
    std::size_t Size;
    std::vector<int> Chunks;
  };
  // The sizes sit on the edges of the 8,000,000 byte chunk: nothing to send, exactly one full
  // chunk, and one byte more, which needs a second chunk of 1 byte. The empty zip sends no upload
  // request yet still ends in success with 0 of 0.
  const FCase Cases[] = {{0, {}}, {8'000'000, {8'000'000}}, {8'000'001, {8'000'000, 1}}};
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Size);
    // Clears the previous case's records, so that exactly one job is expected below each time.
    Service.Reset();
    WriteZipOfSize(ZipPath(), Case.Size);
    // Registered before the submission, so the service can tell whether the joined chunks equal
    // this file.
    ASSERT_TRUE(Service.Expect(ZipPath()));
    const std::vector<FRenderEvent> Events = Submit(ZipPath());
    ASSERT_FALSE(Events.empty());
    const int32 Total = static_cast<int32>(Case.Chunks.size());
    EXPECT_EQ(Events.back().Event, "success");
    EXPECT_EQ(Events.back().Chunks, Total);
    EXPECT_EQ(Events.back().TotalChunks, Total);
    const json Jobs = Service.Jobs();
    ASSERT_EQ(Jobs.size(), 1u);
    // Compares the size of each chunk in order, which the total alone would not show.
    EXPECT_EQ(Jobs[0]["chunks"], json(Case.Chunks));
    EXPECT_EQ(Jobs[0]["bytes"], Case.Size);
    EXPECT_EQ(Jobs[0]["matched"], true);
    EXPECT_EQ(Jobs[0]["released"], true);
  }
}

TEST_F(KelvoRenderTest, ARefusedStepEndsTheChainWithOnFailure) {
  WriteZipOfSize(ZipPath(), 200);
  struct FCase {
    const char* What;
    json Rule;
    std::vector<std::string> Paths;
    bool bLinkKnown;
  };
  const std::vector<std::string> All = {"/job/createJobCollection", "/job/create", "/job/getLink", "/files/upload",
                                        "/job/release"};
  // The paths up to and including the refused step: FirstOf(3) ends with /job/getLink. A later
  // path in the record would mean that the chain went on.
  auto FirstOf = [&All](std::size_t Count) { return std::vector<std::string>(All.begin(), All.begin() + Count); };
  // The two foreign links work because the service's text is appended to the base: ".evil.test/x"
  // would run on from the base's host and port, and "@evil.test/x" would turn them into user
  // information in front of another host. Both must stop the chain before the upload. The
  // collection id with a line break is refused although its status is 200.
  const FCase Cases[] = {
      {"collection refused", {{"path", "/job/createJobCollection"}, {"status", 500}}, FirstOf(1), false},
      {"collection dropped", {{"path", "/job/createJobCollection"}, {"drop", true}}, FirstOf(1), false},
      {"collection id with a line break",
       {{"path", "/job/createJobCollection"}, {"status", 200}, {"body", "id\r\n--x"}, {"contentType", "text/plain"}},
       FirstOf(1),
       false},
      {"job refused", {{"path", "/job/create"}, {"status", 403}}, FirstOf(2), false},
      {"link refused", {{"path", "/job/getLink"}, {"status", 404}}, FirstOf(3), false},
      {"link not JSON", {{"path", "/job/getLink"}, {"status", 200}, {"body", "no json"}}, FirstOf(3), false},
      {"link to another host",
       {{"path", "/job/getLink"}, {"status", 200}, {"body", R"({"url": ".evil.test/x"})"}},
       FirstOf(3),
       false},
      {"link with a user name",
       {{"path", "/job/getLink"}, {"status", 200}, {"body", R"({"url": "@evil.test/x"})"}},
       FirstOf(3),
       false},
      {"release refused", {{"path", "/job/release"}, {"status", 500}}, All, true},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // Needed before the new rule is set, so that neither the rule nor the recorded paths of the
    // previous case count in this one.
    Service.Reset();
    ASSERT_TRUE(Service.Script(Case.Rule));
    const std::vector<FRenderEvent> Events = Submit(ZipPath());
    ASSERT_FALSE(Events.empty());
    EXPECT_EQ(Events.back().Event, "failure");
    // Only the refused release comes after the link step, so it alone reports a URL with its
    // failure.
    EXPECT_EQ(Events.back().Url.empty(), !Case.bLinkKnown);
    EXPECT_EQ(RequestPaths(), Case.Paths) << "nothing after the refusal";
  }
  // Only the chains that got a link of the service's own site opened it.
  EXPECT_EQ(OpenedLinks(true).size(), 1u);
}

TEST_F(KelvoRenderTest, ARefusedChunkStopsTheUploadAndReleasesNothing) {
  // 16,000,001 bytes make three chunks: 8,000,000, 8,000,000 and 1.
  WriteZipOfSize(ZipPath(), 16'000'001);
  // Lets two uploads through and refuses the third, so the failure falls in the middle of a
  // started job.
  ASSERT_TRUE(Service.Script({{"path", "/files/upload"}, {"status", 500}, {"skip", 2}, {"times", 1}}));
  const std::vector<FRenderEvent> Events = Submit(ZipPath());
  ASSERT_EQ(Events.size(), 4u);
  EXPECT_EQ(Events[1], (FRenderEvent{"chunk", Events[0].Url, ZipPath(), 1, 3}));
  EXPECT_EQ(Events[2], (FRenderEvent{"chunk", Events[0].Url, ZipPath(), 2, 3}));
  // Reports 2 of 3, because the refused chunk is not counted.
  EXPECT_EQ(Events[3], (FRenderEvent{"failure", Events[0].Url, ZipPath(), 2, 3}));
  EXPECT_EQ(RequestPaths(), (std::vector<std::string>{"/job/createJobCollection", "/job/create", "/job/getLink",
                                                      "/files/upload", "/files/upload", "/files/upload"}));
  const json Jobs = Service.Jobs();
  ASSERT_EQ(Jobs.size(), 1u);
  // The job still exists on the service, but without a release it is not cleared for rendering.
  EXPECT_EQ(Jobs[0]["released"], false);
}

TEST_F(KelvoRenderTest, ALinkReplyWithoutUrlOpensTheServicesBase) {
  WriteZipOfSize(ZipPath(), 100);
  // An empty object is valid JSON, so this passes the parse step and tests only the missing "url".
  ASSERT_TRUE(Service.Script({{"path", "/job/getLink"}, {"status", 200}, {"body", "{}"}}));
  const std::vector<FRenderEvent> Events = Submit(ZipPath());
  ASSERT_FALSE(Events.empty());
  EXPECT_EQ(Events.front(), (FRenderEvent{"link", Service.BaseUrl(), ZipPath(), 0, 0}));
  EXPECT_EQ(Events.back().Event, "success");
  EXPECT_EQ(OpenedLinks(true), (std::vector<std::string>{Service.BaseUrl()}));
}

TEST_F(KelvoRenderTest, AZipThatCannotBeSentFailsBeforeAnyRequest) {
  // 1 << 31 bytes is 2,147,483,648, one byte above the largest size the action accepts.
  const std::filesystem::path Huge = TempDir() / "huge.zip";
  { std::ofstream Touch(Huge); }
  std::filesystem::resize_file(Huge, std::uintmax_t(1) << 31);  // sparse: 2 GiB without the disk space
  std::filesystem::create_directories(TempDir() / "folder.zip");
  WriteZipOfSize(TempDir() / "quote\".zip", 100);
  struct FCase {
    const char* What;
    FString Zip;
  };
  const FCase Cases[] = {
      {"no zip named", ""},
      {"a missing zip", ZipPath("missing.zip")},
      {"a folder", (TempDir() / "folder.zip").string()},
      {"2 GiB", Huge.string()},
      {"a quote in its name", (TempDir() / "quote\".zip").string()},
  };
  // Copied to a vector because the unreadable zip is added only when the test does not run as
  // root, who could read it all the same.
  std::vector<FCase> All(std::begin(Cases), std::end(Cases));
  // Permissions bind everyone but the superuser.
  const std::filesystem::path Locked = TempDir() / "locked.zip";
  WriteZipOfSize(Locked, 100);
  std::filesystem::permissions(Locked, std::filesystem::perms::none);
  if (::geteuid() != 0) All.push_back({"a zip that cannot be read", Locked.string()});
  for (const FCase& Case : All) {
    SCOPED_TRACE(Case.What);
    const std::vector<FRenderEvent> Events = Submit(Case.Zip);
    // The failure still names the zip it was given, while the URL and both counts have not been
    // set yet.
    EXPECT_EQ(Events, (std::vector<FRenderEvent>{{"failure", "", Case.Zip, 0, 0}}));
  }
  // Checked once for all cases, since none of them may reach the service and the record is never
  // reset in between.
  EXPECT_TRUE(RequestPaths().empty());
  std::filesystem::remove(Huge);
}

TEST_F(KelvoRenderTest, ASettingThatIsNotSafeSendsNothing) {
  WriteZipOfSize(ZipPath(), 100);
  // Kept in a named string because the case table stores only a pointer to its characters.
  const FString Plain = "http://render.example.test";
  struct FCase {
    const char* What;
    const char* Variable;
    const char* Value;
  };
  const FCase Cases[] = {
      {"no base URL", "KELVO_RENDER_SERVICE_BASE_URL", nullptr},
      {"plain http to another computer", "KELVO_RENDER_SERVICE_BASE_URL", Plain.c_str()},
      {"no key", "KELVO_RENDER_SERVICE_KEY", nullptr},
      {"a key that would change the URL", "KELVO_RENDER_SERVICE_KEY", "abc&key=def"},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // Lives for a single case, so that each one has just its own setting wrong. It takes effect
    // because the action loads the settings anew on each start.
    const kelvo::test::FScopedEnv Setting(Case.Variable, Case.Value);
    const std::vector<FRenderEvent> Events = Submit(ZipPath());
    EXPECT_EQ(Events, (std::vector<FRenderEvent>{{"failure", "", ZipPath(), 0, 0}}));
  }
  EXPECT_TRUE(RequestPaths().empty());

  // Another key is the service's refusal.
  const kelvo::test::FScopedEnv OtherKey("KELVO_RENDER_SERVICE_KEY", "SomeOtherKey123");
  const std::vector<FRenderEvent> Events = Submit(ZipPath());
  EXPECT_EQ(Events, (std::vector<FRenderEvent>{{"failure", "", ZipPath(), 0, 0}}));
  const json Requests = Service.Requests();
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0]["keyValid"], false);
}

TEST_F(KelvoRenderTest, AnActionStartedTwiceSendsOneChain) {
  WriteZipOfSize(ZipPath(), 100);
  UKelvoRender* Action = UKelvoRender::KelvoRender(Hub, ZipPath());
  // This start already sets the chain going, so the one made by Run must be turned away.
  Action->Activate();
  const std::vector<FRenderEvent> Events = Run(Action);  // starts it again
  ASSERT_FALSE(Events.empty());
  EXPECT_EQ(Events.back().Event, "success");
  // Five requests are one chain for a zip of one chunk; a second chain would add its own requests
  // and another job.
  EXPECT_EQ(RequestPaths().size(), 5u);
  EXPECT_EQ(Service.Jobs().size(), 1u);
}

TEST_F(KelvoRenderTest, WithoutAHubTheActionFailsAtOnce) {
  WriteZipOfSize(ZipPath(), 100);
  // Without a hub the factory still returns an action, so the failure can be observed through the
  // events like any other.
  UKelvoRender* Action = UKelvoRender::KelvoRender(nullptr, ZipPath());
  const std::vector<FRenderEvent> Events = Run(Action);
  EXPECT_EQ(Events, (std::vector<FRenderEvent>{{"failure", "", "", 0, 0}})) << "the zip path is not kept";
  EXPECT_TRUE(RequestPaths().empty());
}

}  // namespace
