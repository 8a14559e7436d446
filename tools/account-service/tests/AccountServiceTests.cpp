/*
 * Starts an account service with two known users and checks its replies to posted requests. Each
 * test builds its own fixture, and so its own service object from the same users, which lets a
 * test save a profile, script a failure or count the recorded requests from a known start. The
 * helpers build the users, the Authorization header and the text of a refusal. Replies are mostly
 * compared as parsed JSON, so spacing and key order do not matter.
 */
#include <gtest/gtest.h>

#include "tools/account-service/testing/AccountServiceProcess.h"

namespace {

using kelvo::test::FAccountServiceProcess;
using nlohmann::json;

// The two users differ on purpose: Ada has a profile and no RenderNode flag, the other has the
// flag and no profile. The tests repeat these tokens, uids and passwords as literals, so a change
// here must be made there too.
json Users() {
  return {{"users", json::array({{{"email", "ada@example.test"},
                                  {"password", "pw-ada"},
                                  {"token", "tok-ada"},
                                  {"uid", "uid-ada"},
                                  {"profile", {{"usrSettings", {{"ModelFile", "a.glb"}}}}}},
                                 {{"email", "node@example.test"},
                                  {"password", "pw-node"},
                                  {"token", "tok-node"},
                                  {"uid", "uid-node"},
                                  {"RenderNode", true}}})}};
}

// An empty Token still yields a header, "Bearer " with nothing after it, which the record test
// relies on.
std::vector<std::pair<std::string, std::string>> Bearer(const char* Token) {
  return {{"Authorization", std::string("Bearer ") + Token}};
}

// The text of a refusal in the shape the application reads.
std::string RefusalText(const FAccountServiceProcess::FReply& Reply) {
  // With exceptions off, a body that is not JSON parses to a discarded value. That is no object,
  // so the marker text comes back instead of an exception.
  const json Body = json::parse(Reply.Body, nullptr, false);
  if (!Body.is_object() || !Body.contains("message") || !Body["message"].is_object()) return "<no message.message>";
  return Body["message"].value("message", "<no message.message>");
}

class AccountServiceTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no request goes to a service that
  // did not start.
  void SetUp() override { ASSERT_TRUE(Service.Started()) << Service.GetError(); }
  FAccountServiceProcess Service{Users()};
};

TEST_F(AccountServiceTest, RoutesAnswerAsTheApplicationExpects) {
  struct FCase {
    const char* What;
    const char* Path;
    std::string Body;
    std::vector<std::pair<std::string, std::string>> Headers;
    int Status;
    json Reply;  // null: a refusal with message.message
  };
  // The rows share one service and run in order. The two profile saves here are both refused, so
  // Ada's profile keeps its starting value. The password reset that succeeds names an address that
  // belongs to neither user.
  const FCase Cases[] = {
      {"log-in",
       "/auth/login",
       R"({"email": "ada@example.test", "password": "pw-ada"})",
       {},
       200,
       {{"status", "ok"}, {"token", "tok-ada"}, {"RenderNode", false}}},
      {"wrong password", "/auth/login", R"({"email": "ada@example.test", "password": "nope"})", {}, 401, nullptr},
      {"log-in that is not JSON", "/auth/login", "email=ada", {}, 400, nullptr},
      {"own profile", "/auth/me", "", Bearer("tok-ada"), 200, {{"usrSettings", {{"ModelFile", "a.glb"}}}}},
      {"profile without a token", "/auth/me", "", {}, 401, nullptr},
      {"profile with an unknown token", "/auth/me", "", Bearer("tok-guess"), 401, nullptr},
      {"another user's profile, not a render node", "/auth/me", R"({"uid": "uid-node"})", Bearer("tok-ada"), 403,
       nullptr},
      {"a render node asks for a user",
       "/auth/me",
       R"({"uid": "uid-ada"})",
       Bearer("tok-node"),
       200,
       {{"usrSettings", {{"ModelFile", "a.glb"}}}}},
      {"a render node asks for nobody", "/auth/me", R"({"uid": ""})", Bearer("tok-node"), 404, nullptr},
      {"password reset", "/password/reset", R"({"email": "someone@example.test"})", {}, 200, {{"status", "ok"}}},
      {"password reset without an address", "/password/reset", R"({"email": ""})", {}, 400, nullptr},
      {"profile save without usrSettings", "/auth/profile", R"({"x": 1})", Bearer("tok-ada"), 400, nullptr},
      {"profile save without a token", "/auth/profile", R"({"usrSettings": {}})", {}, 401, nullptr},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    const FAccountServiceProcess::FReply Reply = Service.Send("POST", Case.Path, Case.Body, Case.Headers);
    EXPECT_EQ(Reply.Status, Case.Status) << Reply.Body;
    // For a refusal only the status and the presence of a message are checked; its wording is free
    // to change.
    if (Case.Reply.is_null()) {
      EXPECT_NE(RefusalText(Reply), "<no message.message>") << Reply.Body;
    } else {
      // The whole value must match, so an extra member in the reply fails the row as well.
      EXPECT_EQ(json::parse(Reply.Body, nullptr, false), Case.Reply);
    }
  }
}

TEST_F(AccountServiceTest, ASavedProfileIsWhatTheNextProfileRequestReads) {
  // ModelFile differs from the starting "a.glb" and Analytics is new, so a reply from the starting
  // profile could not pass.
  const json Saved = {{"usrSettings", {{"ModelFile", "saved.glb"}, {"Analytics", {{"StillRenders", 2}}}}}};
  ASSERT_EQ(Service.Send("POST", "/auth/profile", Saved.dump(), Bearer("tok-ada")).Status, 200);
  const FAccountServiceProcess::FReply Me = Service.Send("POST", "/auth/me", "", Bearer("tok-ada"));
  ASSERT_EQ(Me.Status, 200);
  EXPECT_EQ(json::parse(Me.Body)["usrSettings"], Saved["usrSettings"]);
}

TEST_F(AccountServiceTest, TheRecordNamesSecretsWithoutTheirValues) {
  Service.Send("POST", "/auth/login", R"({"email": "ada@example.test", "password": "pw-ada"})",
               {{"hardwaretoken", "0123456789abcdef0123456789abcdef"}});
  Service.Send("POST", "/auth/me", "", Bearer("tok-ada"));
  Service.Send("POST", "/auth/me", "", Bearer("tok-guess"));
  Service.Send("POST", "/auth/me", "", Bearer(""));
  const json Requests = Service.Requests();
  // Fatal, because the indexes 0 to 3 below follow the order of the four posts above.
  ASSERT_EQ(Requests.size(), 4u);
  EXPECT_EQ(Requests[0]["body"]["password"], "<redacted>");
  EXPECT_EQ(Requests[0]["headers"]["hardwaretoken"], "<32 characters>");
  EXPECT_EQ(Requests[1]["headers"]["Authorization"], "Bearer <token of ada@example.test>");
  EXPECT_EQ(Requests[2]["headers"]["Authorization"], "Bearer <unknown>");
  EXPECT_EQ(Requests[3]["headers"]["Authorization"], "Bearer <empty>");
  // Searching the whole dump finds a secret in whichever field it turns up. The last entry is half
  // of the hardware token, so a shortened copy is found too.
  const std::string Text = Requests.dump();
  for (const char* Secret : {"pw-ada", "tok-ada", "tok-guess", "0123456789abcdef"})
    EXPECT_EQ(Text.find(Secret), std::string::npos) << Secret;
}

TEST_F(AccountServiceTest, ScriptedFailuresApplyToTheirPathAsOftenAsAsked) {
  ASSERT_TRUE(Service.Script({{"path", "/password/reset"}, {"status", 503}, {"body", "busy"}, {"times", 2}}));
  const std::string Body = R"({"email": "a@example.test"})";
  // The rule asks for two failures, so the third request gets the normal 200 again.
  for (const int Expected : {503, 503, 200}) {
    const FAccountServiceProcess::FReply Reply = Service.Send("POST", "/password/reset", Body);
    EXPECT_EQ(Reply.Status, Expected);
  }
  // Other paths were never touched, and a dropped reply leaves the client without one.
  EXPECT_EQ(Service.Send("POST", "/auth/me", "", Bearer("tok-ada")).Status, 200);
  // This path has no leading slash, unlike the one above; both forms are expected to match. Status
  // 0 stands for no reply.
  ASSERT_TRUE(Service.Script({{"path", "auth/me"}, {"drop", true}, {"times", 1}}));
  EXPECT_EQ(Service.Send("POST", "/auth/me", "", Bearer("tok-ada")).Status, 0);
  EXPECT_FALSE(Service.Script({{"status", 500}}));  // a rule needs a path
}

}  // namespace
