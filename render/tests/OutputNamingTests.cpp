/*
 * Pins the rules that turn tokens, frame numbers and folders into output file names, and the
 * search for a name that is free to write. The first tests are tables of input and expected text,
 * so a new rule usually means a new row. The DuplicateNames tests work on real files in a
 * temporary folder, but pass in the free-space answer as a lambda, so the state of the machine's
 * disk does not decide them. Only the last test asks the real file system for its free space.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "render/pipeline/OutputNaming.h"

namespace {

using namespace kelvo::render;

TEST(OutputNaming, FrameNumbersArePaddedAndTheSignDoesNotEatADigit) {
  struct FCase {
    int32 Number;
    int32 Pad;
    const char* Expected;
  };
  // Pad counts digits and leaves the sign out: -7 with a pad of 4 gives the five characters
  // "-0007". It is a minimum, so 12345 keeps all its digits, and a pad of zero or below adds
  // nothing.
  const FCase Cases[] = {
      {7, 4, "0007"}, {-7, 4, "-0007"}, {12345, 4, "12345"}, {0, 0, "0"}, {3, 1, "3"}, {-3, 0, "-3"}, {42, -2, "42"},
  };
  for (const FCase& Case : Cases)
    EXPECT_EQ(FrameNumberText(Case.Number, Case.Pad), Case.Expected) << Case.Number << " pad " << Case.Pad;
}

TEST(OutputNaming, ApplicationTokens) {
  struct FCase {
    const char* Label;
    FString Value;
    const char* Expected;
  };
  // Separators are dropped first and runs of dots then shrink to one: "Pack:../../etc" loses its
  // pack, becomes "....etc" without slashes and ends as ".etc". In the same way "...glb" loses its
  // extension, leaving "..", which shrinks to ".".
  const FCase Cases[] = {
      {"scene row", SceneToken("SceneHDR:HDR"), "HDR"},
      {"scene without pack", SceneToken("HDR"), ""},
      {"scene splits at the first colon", SceneToken("Pack:Row:Extra"), "RowExtra"},
      {"scene climbing", SceneToken("Pack:../../etc"), ".etc"},
      {"lighting slashes run together", LightingToken("Key/Fill/Rim"), "KeyFillRim"},
      {"no lighting", LightingToken(""), "NoLights"},
      {"lighting backslashes and colons", LightingToken("C:\\rigs\\Key"), "CrigsKey"},
      {"view preset", ViewPresetToken("Front/Left"), "FrontLeft"},
      {"empty view preset", ViewPresetToken(""), ""},
      {"model keeps all but the last extension", ModelToken("/models/car.v2.glb"), "car.v2"},
      {"model from a Windows path", ModelToken("C:\\models\\chair.gltf"), "chair"},
      {"model dots only", ModelToken("/models/...glb"), "."},
  };
  for (const FCase& Case : Cases) EXPECT_EQ(Case.Value, Case.Expected) << Case.Label;
}

TEST(OutputNaming, SanitisedTokensNeverNameAnotherFolder) {
  // ".:./" holds no ".." until its colon is removed, so a sanitiser that looked for dots before
  // dropping separators would let a parent folder through here.
  const char* Hostile[] = {"..", "../..", "..\\..", "a/../b", "....", ".:./", "/etc/passwd", "C:\\Windows", ".. .."};
  for (const char* Token : Hostile) {
    const FString Clean = SanitizeNameToken(Token);
    EXPECT_EQ(Clean.find('/'), FString::npos) << Token;
    EXPECT_EQ(Clean.find('\\'), FString::npos) << Token;
    EXPECT_EQ(Clean.find(':'), FString::npos) << Token;
    EXPECT_EQ(Clean.find(".."), FString::npos) << Token;
  }
}

TEST(OutputNaming, FolderJoins) {
  struct FCase {
    const char* Directory;
    const char* Format;
    const char* Expected;
  };
  // A separator that the folder already ends with is kept, a backslash included, and no second one
  // is added. With an empty folder the leading slashes of the name go too, because "/front" would
  // otherwise point at the root.
  const FCase Cases[] = {
      {"/out", "front", "/out/front"},
      {"/out/", "front", "/out/front"},
      {"C:\\out\\", "front", "C:\\out\\front"},
      {"/out", "/front", "/out/front"},
      {"", "front", "front"},
      {"", "/front", "front"},
      {"", "//front", "front"},
      {"", "", ""},
  };
  for (const FCase& Case : Cases)
    EXPECT_EQ(JoinOutputPath(Case.Directory, Case.Format), Case.Expected) << Case.Directory << " + " << Case.Format;
}

TEST(OutputNaming, ResolvedPathsStayInsideTheOutputFolder) {
  const FString Base = OutputBaseFolder();
  struct FCase {
    const char* Path;
    const char* Folder;
    bool bInside;
  };
  // Inside means strictly below the folder after "." and ".." are resolved. "/outside/front.png"
  // shares only leading text with "/out", and "/out" itself is the folder rather than a file in
  // it, so both are refused.
  const FCase Cases[] = {
      {"/out/front.png", "/out", true},
      {"/out/sub/front.png", "/out/", true},
      {"/out/../etc/passwd.png", "/out", false},
      {"/outside/front.png", "/out", false},
      {"/out", "/out", false},
      {"front.png", "", true},
      {"../front.png", "", false},
      {"renders/./a/../front.png", "renders", true},
  };
  for (const FCase& Case : Cases) {
    // An empty string is the refusal; a path that is let through comes back resolved, with no ".."
    // left in it.
    const FString Confined = ConfineToFolder(Case.Path, Case.Folder);
    EXPECT_EQ(!Confined.empty(), Case.bInside) << Case.Path << " in '" << Case.Folder << "' gave " << Confined;
    if (!Confined.empty()) {
      EXPECT_EQ(Confined.find(".."), FString::npos) << Confined;
    }
  }
  // The expected value is a plain concatenation, so the base folder has to end with its separator.
  EXPECT_EQ(ConfineToFolder("front.png", ""), Base + "front.png") << "an empty folder is the base folder, not the root";
}

// Gives each test an empty folder of its own on disk. The process id in its name keeps test
// processes that run at the same time apart.
class DuplicateNames : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = std::filesystem::temp_directory_path() / ("kelvo-naming-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
  }
  void TearDown() override {
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
  }
  FString PathOf(const FString& Name) const { return (Folder / Name).string(); }
  // The stream is a temporary, so the file is written and closed by the end of the statement,
  // before the next search looks for it.
  void Touch(const FString& Name) const { std::ofstream(Folder / Name) << "x"; }
  // "front{file_dup}.png" expanded for N.
  std::function<FString(int32)> Dup(const FString& Stem) const {
    // The returned function holds this, so it must not outlive the fixture.
    return [this, Stem](int32 N) { return PathOf(Stem + "_(" + std::to_string(N) + ").png"); };
  }

  std::filesystem::path Folder;
  // 1ull << 40 is 1 TiB, so free space never ends a search that uses this query.
  FFreeSpaceQuery Roomy = [](const FString&) { return std::optional<std::uint64_t>(1ull << 40); };
};

TEST_F(DuplicateNames, ExistingFilesGetTheNextFreeNumber) {
  // The plain name counts as the first, which is why the first number handed out is 2 and not 1.
  EXPECT_EQ(FindWritableName(PathOf("front.png"), Dup("front"), false, Roomy), PathOf("front.png"));
  Touch("front.png");
  EXPECT_EQ(FindWritableName(PathOf("front.png"), Dup("front"), false, Roomy), PathOf("front_(2).png"));
  Touch("front_(2).png");
  EXPECT_EQ(FindWritableName(PathOf("front.png"), Dup("front"), false, Roomy), PathOf("front_(3).png"));
  EXPECT_EQ(FindWritableName(PathOf("front.png"), Dup("front"), true, Roomy), PathOf("front.png"))
      << "overwriting allowed";
}

TEST_F(DuplicateNames, AFormatWithoutTheTokenEndsOnItsFirstRetry) {
  Touch("front.png");
  int32 Calls = 0;
  // Ignores the number, as a format without the duplicate token would. Getting the same name back
  // tells the search that more numbers cannot help; without that stop it would never end.
  const auto Same = [&](int32) {
    ++Calls;
    return PathOf("front.png");
  };
  EXPECT_EQ(FindWritableName(PathOf("front.png"), Same, false, Roomy), PathOf("front.png"));
  EXPECT_EQ(Calls, 1);
}

TEST_F(DuplicateNames, ANearlyFullDiskEndsTheSearchAtOnce) {
  Touch("front.png");
  int32 Calls = 0;
  const auto Counting = [&](int32 N) {
    ++Calls;
    return PathOf("front_(" + std::to_string(N) + ").png");
  };
  // Exactly the minimum is still refused, while JustEnough below has one byte more and passes, so
  // the two pin a strict comparison.
  const FFreeSpaceQuery Full = [](const FString&) { return std::optional<std::uint64_t>(MinFreeOutputBytes); };
  EXPECT_EQ(FindWritableName(PathOf("front.png"), Counting, false, Full), PathOf("front.png"));
  EXPECT_EQ(Calls, 0);
  // Permission to overwrite does not lift the free-space limit.
  EXPECT_FALSE(CanWriteToFile(PathOf("new.png"), true, Full)) << "64 MiB free is not enough";
  const FFreeSpaceQuery JustEnough = [](const FString&) {
    return std::optional<std::uint64_t>(MinFreeOutputBytes + 1);
  };
  EXPECT_TRUE(CanWriteToFile(PathOf("new.png"), false, JustEnough));
  const FFreeSpaceQuery Unknown = [](const FString&) { return std::optional<std::uint64_t>(); };
  EXPECT_TRUE(CanWriteToFile(PathOf("new.png"), false, Unknown)) << "a disk that cannot say is not refused";
}

TEST(OutputNaming, TheRealFreeSpaceQueryAnswersForAFolderNotYetMade) {
  // The folders in this path are not there, so the answer has to come from a parent that exists.
  const std::optional<std::uint64_t> Free = QueryFreeSpace("/tmp/kelvo-does-not-exist/a/b/c.png");
  ASSERT_TRUE(Free.has_value());
  EXPECT_GT(*Free, 0u);
}

}  // namespace
