/*
 * Renders still jobs through the hub while sampling the text of the preview widget found among the
 * viewport's widgets, then checks what was shown. Samples are taken after a loop tick and from the
 * long-tick progress delegate, and both feed one list of changed texts. The two tests differ in
 * whether the viewport client has a game window: with one, the texts name the job, frame and
 * sample; without one, the list stays empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "content/KelvoContent.h"
#include "content/render/RenderPreview.h"
#include "content/tests/ContentTestFixture.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/LongTickDelegates.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/widgets/CommonWidgets.h"
#include "render/tests/RenderTestStill.h"
#include "session/KelvoSubsystem.h"

namespace {

class RenderPreviewTest : public kelvo::content::test::FStudioContentTest {
 protected:
  void SetUp() override {
    FStudioContentTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so this check keeps
    // the lines below from running on a half-started fixture.
    if (HasFatalFailure()) return;
    Client = GEngine()->GameViewport;
    ASSERT_NE(Client, nullptr);
  }

  UWBP_RenderPreview* ShownPreview() const {
    for (UObject* Widget : Client->GetViewportWidgets())
      if (auto* Preview = Cast<UWBP_RenderPreview>(Widget)) return Preview;
    return nullptr;
  }

  // The preview's texts, each time it changed, while Jobs render.
  std::vector<FString> RenderAndWatch(const std::vector<FRenderJob>& Jobs) {
    std::vector<FString> Texts;
    // The loop below ends once this is true, so a value left by an earlier render must be cleared
    // before the jobs start.
    bFinished = false;
    Hub->RenderJobs(Jobs);
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // Between frames and, as the window sees it, between the samples of a frame.
    const auto Note = [&] {
      if (const UWBP_RenderPreview* Preview = ShownPreview(); Preview && Preview->ProgressText) {
        const FString Text = Preview->ProgressText->GetText().ToString();
        // Repeats in a row collapse while a text that comes back is kept: A, A, B, A is stored as
        // A, B, A.
        if (Texts.empty() || Texts.back() != Text) Texts.push_back(Text);
      }
    };
    const FDelegateHandle Samples = FLongTickDelegates::OnProgress.AddLambda(Note);
    while (!bFinished && std::chrono::steady_clock::now() < GiveUp) {
      Engine.GetLoop().Tick();
      Note();
    }
    // Note refers to locals of this function, so the handler has to go before they do.
    FLongTickDelegates::OnProgress.Remove(Samples);
    EXPECT_TRUE(bFinished) << "the render never finished";
    return Texts;
  }

  FTempDir Dir;
  UGameViewportClient* Client = nullptr;
};

bool AnyHas(const std::vector<FString>& Texts, const FString& Part) {
  return std::any_of(Texts.begin(), Texts.end(), [&](const FString& T) { return T.find(Part) != FString::npos; });
}

TEST_F(RenderPreviewTest, AWindowShowsTheJobsProgressWhileItRendersAndNothingAfter) {
  Client->SetHasGameWindow(true);
  FRenderJob First = kelvo::test::StillJob(Dir, "First", false);
  FRenderJob Second = kelvo::test::StillJob(Dir, "Second", false);
  const std::vector<FString> Texts = RenderAndWatch({First, Second});
  ASSERT_FALSE(Texts.empty()) << "no preview while rendering";
  EXPECT_TRUE(AnyHas(Texts, "Rendering 'First', job 1 of 2"));
  EXPECT_TRUE(AnyHas(Texts, "Rendering 'Second', job 2 of 2"));
  EXPECT_TRUE(AnyHas(Texts, "Frame 1 of 1"));
  EXPECT_TRUE(AnyHas(Texts, "Sample 2 of 4")) << "the still's four samples, one after another";
  EXPECT_TRUE(AnyHas(Texts, "Sample 4 of 4"));
  EXPECT_EQ(ShownPreview(), nullptr) << "gone with the render";
  Client->SetHasGameWindow(false);
}

TEST_F(RenderPreviewTest, WithoutAWindowNoPreviewIsMade) {
  Client->SetHasGameWindow(false);
  EXPECT_TRUE(RenderAndWatch({kelvo::test::StillJob(Dir, "Headless", false)}).empty());
}

}  // namespace
