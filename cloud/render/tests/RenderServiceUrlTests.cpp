/*
 * Checks the rules for the addresses used with the render service: which base address is accepted,
 * what a key may consist of, how the key is removed from a shown URL and how a job link is made
 * from the service's reply. Each group is a table or list of inputs with the expected answer. The
 * functions that can refuse also fill a reason, and the tests check that text as well as the
 * result.
 */
#include <gtest/gtest.h>

#include "cloud/render/RenderServiceUrl.h"

namespace {

namespace render = kelvo::cloud_render;

TEST(RenderServiceUrlTest, BaseAddressesThatMayCarryTheKey) {
  struct FCase {
    const char* Base;
    bool bAllowed;
  };
  // Plain http passes only in the two loopback rows. A path such as /api is accepted but a
  // trailing slash is not, since request paths start with their own slash and are appended to the
  // base.
  const FCase Cases[] = {
      {"https://render.example.test", true},
      {"https://render.example.test:8443/api", true},
      {"http://127.0.0.1:5000", true},
      {"http://localhost:5000", true},
      {"", false},
      {"http://render.example.test", false},  // the key would travel in clear
      {"https://render.example.test/", false},
      {"https://render.example.test?x=1", false},
      {"https://render.example.test#top", false},
      {"https://user@render.example.test", false},
      {"https://render.example.test:port", false},
      {"ftp://render.example.test", false},
      {"https://render example.test", false},
      {"https://", false},
  };
  for (const FCase& Case : Cases) {
    FString Why;
    EXPECT_EQ(render::IsAllowedRenderServiceBaseUrl(Case.Base, Why), Case.bAllowed) << Case.Base;
    // The reason must be empty exactly when the address is accepted, so a refusal without an
    // explanation fails here too.
    EXPECT_EQ(Why.empty(), Case.bAllowed) << Case.Base;
  }
}

TEST(RenderServiceUrlTest, KeysAreLettersAndDigits) {
  EXPECT_TRUE(render::IsRenderServiceKey("abcXYZ0123"));
  // The last entry is the UTF-8 form of é: a letter, but not an ASCII one, so it must be refused.
  for (const char* Key : {"", "a&b", "a#b", "a b", "key=1", "a/b", "\xc3\xa9"})
    EXPECT_FALSE(render::IsRenderServiceKey(Key)) << Key;
}

TEST(RenderServiceUrlTest, TheKeyIsLeftOutOfWhatIsShown) {
  struct FCase {
    const char* Url;
    const char* Shown;
  };
  // The parameter is matched by its whole name and in either case: KEY goes, keys and monkey stay.
  // Repeated keys all go, the others keep their order and the fragment survives. A question mark
  // with nothing left behind it is dropped.
  const FCase Cases[] = {
      {"https://r.test/job/create?key=SECRET", "https://r.test/job/create"},
      {"https://r.test/view?jobID=7&key=SECRET", "https://r.test/view?jobID=7"},
      {"https://r.test/view?KEY=SECRET&jobID=7#frag", "https://r.test/view?jobID=7#frag"},
      {"https://r.test/view?key=A&a=1&key=B&b=2", "https://r.test/view?a=1&b=2"},
      {"https://r.test/view?keys=1&monkey=2", "https://r.test/view?keys=1&monkey=2"},
      {"https://r.test/view", "https://r.test/view"},
      {"https://r.test/view?", "https://r.test/view"},
  };
  for (const FCase& Case : Cases) EXPECT_EQ(render::WithoutKey(Case.Url), Case.Shown) << Case.Url;
  EXPECT_EQ(render::MakeRequestUrl("https://r.test", "/job/create?key=", "K3y"), "https://r.test/job/create?key=K3y");
}

TEST(RenderServiceUrlTest, TheJobLinkMustStayOnTheServicesSite) {
  struct FCase {
    const char* Base;
    const char* Reply;
    const char* Link;  // null: refused
  };
  const FCase Cases[] = {
      {"https://r.test", "/job/view?jobID=7", "https://r.test/job/view?jobID=7"},
      {"https://r.test", "", "https://r.test"},
      {"https://r.test", "/job/view?jobID=7&key=ECHOED", "https://r.test/job/view?jobID=7"},
      {"https://R.test:443", "/v", "https://R.test:443/v"},
      {"https://127.0.0.1:8443", "/v", "https://127.0.0.1:8443/v"},
      {"https://r.test", ".evil.test/v", nullptr},
      {"https://r.test", "@evil.test/v", nullptr},
      {"https://r.test", ":8080/v", nullptr},
      {"https://127.0.0.1:8443", "0/v", nullptr},  // another port
      {"https://127.0.0.1:8443", ".evil.test/v", nullptr},
      {"https://r.test", "https://evil.test/v", nullptr},
      {"https://r.test", "/v w", nullptr},
      {"https://r.test", "/v\\..\\x", nullptr},
  };
  for (const FCase& Case : Cases) {
    FString Link;
    FString Why;
    const bool bMade = render::MakeJobLink(Case.Base, Case.Reply, Link, Why);
    EXPECT_EQ(bMade, Case.Link != nullptr) << Case.Reply;
    // Link is compared only where one is expected; a refused row has a null there and must give a
    // reason instead.
    if (Case.Link) {
      EXPECT_EQ(Link, Case.Link) << Case.Reply;
    } else {
      EXPECT_FALSE(Why.empty()) << Case.Reply;
    }
  }
}

}  // namespace
