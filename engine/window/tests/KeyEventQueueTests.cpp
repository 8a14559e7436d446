/*
 * Checks that fast typing and held keys lose nothing on their way to a text box. QueueEvent puts
 * events in a queue, splitting a key repeat into a release and a press, and EventsForThisFrame
 * says how many from the front one frame may take. The first tests look at the queue alone. The
 * fixture then drains such a queue through the SDL backend, ImGui and the widget drawer, one frame
 * at a time, and reads the text left in the box.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "engine/window/ImGuiContext.h"
#include "engine/window/ImGuiSdlBackend.h"
#include "engine/window/KeyEventQueue.h"
#include "engine/window/SdlWindow.h"
#include "engine/window/WidgetDrawer.h"

namespace {

// One text box, as the log-in screen's.
class UKeyBox : public UUserWidget {
  KELVO_CLASS(UKeyBox, UUserWidget)

 protected:
  // SetUp finds the text box by the name "Box", so the two must agree.
  void BuildWidgetTree() override {
    auto* Column = ConstructWidget<UVerticalBox>("Column");
    SetRootWidget(Column);
    Column->AddChild(ConstructWidget<UEditableText>("Box"));
  }
};
KELVO_IMPLEMENT_CLASS(UKeyBox, "KeyBox", "/Script/WindowTests")

using kelvo::window::EventsForThisFrame;
using kelvo::window::QueueEvent;

// Scancodes as the keyboard sends them; SDL's key map needs its video up.
SDL_Scancode ScancodeOf(SDL_Keycode Code) {
  switch (Code) {
    case SDLK_a:
      return SDL_SCANCODE_A;
    case SDLK_b:
      return SDL_SCANCODE_B;
    case SDLK_LCTRL:
      return SDL_SCANCODE_LCTRL;
    case SDLK_BACKSPACE:
      return SDL_SCANCODE_BACKSPACE;
    case SDLK_END:
      return SDL_SCANCODE_END;
    // Keys not listed all share the unknown scancode, so a test that needs to tell another key
    // apart must add it above.
    default:
      return SDL_SCANCODE_UNKNOWN;
  }
}

SDL_Event Key(Uint32 Type, SDL_Keycode Code, bool bRepeat = false) {
  SDL_Event Event{};
  Event.type = Type;
  Event.key.type = Type;
  Event.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  Event.key.repeat = bRepeat ? 1 : 0;
  Event.key.keysym.sym = Code;
  Event.key.keysym.scancode = ScancodeOf(Code);
  return Event;
}

SDL_Event Click(Uint32 Type) {
  SDL_Event Event{};
  Event.type = Type;
  Event.button.type = Type;
  Event.button.button = SDL_BUTTON_LEFT;
  return Event;
}

// ThisFrame is the length of the batch's front part that one frame may take. In "two keys at once"
// the presses of a and b go together, but the release of a would be its second change, so the
// answer is 2. Mouse events don't end the part: Ctrl down and both click events make 3, and only
// the release of Ctrl waits.
TEST(KeyEventQueueTest, EachKeyChangesAtMostOnceAFrame) {
  struct FCase {
    const char* Name;
    std::vector<SDL_Event> Batch;
    std::size_t ThisFrame;
  };
  const FCase Cases[] = {
      {"a press and its release", {Key(SDL_KEYDOWN, SDLK_a), Key(SDL_KEYUP, SDLK_a)}, 1},
      {"a release and a new press", {Key(SDL_KEYUP, SDLK_BACKSPACE), Key(SDL_KEYDOWN, SDLK_BACKSPACE)}, 1},
      {"two keys at once", {Key(SDL_KEYDOWN, SDLK_a), Key(SDL_KEYDOWN, SDLK_b), Key(SDL_KEYUP, SDLK_a)}, 2},
      {"a modifier released after a click",
       {Key(SDL_KEYDOWN, SDLK_LCTRL), Click(SDL_MOUSEBUTTONDOWN), Click(SDL_MOUSEBUTTONUP), Key(SDL_KEYUP, SDLK_LCTRL)},
       3},
      {"nothing but the mouse", {Click(SDL_MOUSEBUTTONDOWN), Click(SDL_MOUSEBUTTONUP)}, 2},
      {"nothing", {}, 0},
  };
  for (const FCase& Case : Cases) EXPECT_EQ(EventsForThisFrame(Case.Batch), Case.ThisFrame) << Case.Name;
}

TEST(KeyEventQueueTest, ARepeatIsAReleaseAndAPressInFramesOfTheirOwn) {
  std::vector<SDL_Event> Queue;
  QueueEvent(Queue, Key(SDL_KEYDOWN, SDLK_BACKSPACE));
  QueueEvent(Queue, Key(SDL_KEYDOWN, SDLK_BACKSPACE, true));
  QueueEvent(Queue, Key(SDL_KEYDOWN, SDLK_BACKSPACE, true));
  // One press stays one event and each of the two repeats becomes two: 1 + 2 * 2 = 5.
  ASSERT_EQ(Queue.size(), 5u);
  const Uint32 Types[] = {SDL_KEYDOWN, SDL_KEYUP, SDL_KEYDOWN, SDL_KEYUP, SDL_KEYDOWN};
  for (std::size_t I = 0; I < Queue.size(); ++I) EXPECT_EQ(Queue[I].type, Types[I]) << I;
  EXPECT_EQ(Queue[2].key.repeat, 1) << "still marked a repeat: no fresh press for a shortcut";
  // The second event is a release of the key just pressed, so only the first may go now.
  EXPECT_EQ(EventsForThisFrame(Queue), 1u);
}

// A text box with the keys, fed through SDL's backend frame by frame as the
// window's loop does: every backspace of a burst sent faster than frames
// deletes a character, and so does every repeat of a held one.
class KeyBurstTest : public ::testing::Test {
 protected:
  // The context exists before the backend and before any widget is drawn, as ImGui's calls need a
  // current one. A skip here also skips the test body, so the body can count on every pointer
  // being set.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    FString Error;
    if (!Video.Init(Error)) GTEST_SKIP() << "no dummy SDL video: " << Error;
    Window = kelvo::window::FSdlWindow::Open("test", {400, 200}, Error);
    if (!Window) GTEST_SKIP() << "no window on the dummy driver: " << Error;
    Context = std::make_unique<kelvo::window::FImGuiContext>();
    Backend = std::make_unique<kelvo::window::FImGuiSdlBackend>(*Window);
    Panel = CreateWidget<UKeyBox>(nullptr);
    Box = Cast<UEditableText>(Panel->GetWidgetFromName("Box"));
    ASSERT_NE(Box, nullptr);
    Box->SetText(FText::FromString("0123456789AB"));
    Box->SetKeyboardFocus();
  }

  void Frame(std::vector<SDL_Event>& Pending) {
    // Only the front part goes to the backend. The rest keeps its order in Pending and waits for
    // later frames, so a caller must go on calling until the queue is empty.
    const std::size_t Now = EventsForThisFrame(Pending);
    for (std::size_t I = 0; I < Now; ++I) Backend->ProcessEvent(Pending[I]);
    Pending.erase(Pending.begin(), Pending.begin() + static_cast<std::ptrdiff_t>(Now));
    Backend->NewFrame();
    ImGui::NewFrame();
    Drawer.Draw({Panel}, FVector2D(400, 200));
    ImGui::Render();
  }
  FString Typed() const { return Box->GetText().ToString(); }

  // Members are destroyed from last to first: the backend goes before the context and the window
  // it was built on, and the video goes last.
  kelvo::window::FSdlVideo Video;
  std::unique_ptr<kelvo::window::FSdlWindow> Window;
  std::unique_ptr<kelvo::window::FImGuiContext> Context;
  std::unique_ptr<kelvo::window::FImGuiSdlBackend> Backend;
  kelvo::window::FWidgetDrawer Drawer;
  UKeyBox* Panel = nullptr;
  UEditableText* Box = nullptr;
};

TEST_F(KeyBurstTest, NoBackspaceIsLostAtTypingSpeedOrWhenHeld) {
  std::vector<SDL_Event> Pending;
  // The loop counter hides the method of the same name, hence this->.
  for (int Frame = 0; Frame < 3; ++Frame) this->Frame(Pending);  // the box takes the focus
  // A box that takes the focus selects its text: End leaves the cursor at its end.
  const auto End = [&] {
    QueueEvent(Pending, Key(SDL_KEYDOWN, SDLK_END));
    QueueEvent(Pending, Key(SDL_KEYUP, SDLK_END));
    for (int Frame = 0; Frame < 3; ++Frame) this->Frame(Pending);
  };
  // Without this the first backspace would delete the whole selection, and the count of deleted
  // characters would prove nothing.
  End();
  // Ten presses between two frames, as a fast typist or xdotool sends them.
  for (int Press = 0; Press < 10; ++Press) {
    QueueEvent(Pending, Key(SDL_KEYDOWN, SDLK_BACKSPACE));
    QueueEvent(Pending, Key(SDL_KEYUP, SDLK_BACKSPACE));
  }
  // Ten presses and releases of one key are 20 events at one a frame, so 25 frames are enough. The
  // limit keeps a queue that never empties from hanging the test, and the check below then reports
  // it.
  for (int Frame = 0; Frame < 25 && !Pending.empty(); ++Frame) this->Frame(Pending);
  this->Frame(Pending);
  EXPECT_TRUE(Pending.empty());
  EXPECT_EQ(Typed(), "01") << "ten presses, ten characters gone";

  // One held press with the system's repeats: each repeat one more.
  for (const char C : FString("23456789AB")) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(C));
  this->Frame(Pending);
  ASSERT_EQ(Typed(), "0123456789AB");
  // The press, four repeats split in two and the release make 1 + 8 + 1 = 10 events with five
  // presses among them, so the twelve characters shrink to seven.
  QueueEvent(Pending, Key(SDL_KEYDOWN, SDLK_BACKSPACE));
  for (int Repeat = 0; Repeat < 4; ++Repeat) QueueEvent(Pending, Key(SDL_KEYDOWN, SDLK_BACKSPACE, true));
  QueueEvent(Pending, Key(SDL_KEYUP, SDLK_BACKSPACE));
  for (int Frame = 0; Frame < 25 && !Pending.empty(); ++Frame) this->Frame(Pending);
  this->Frame(Pending);
  EXPECT_EQ(Typed(), "0123456") << "a press and four repeats";
}

}  // namespace
