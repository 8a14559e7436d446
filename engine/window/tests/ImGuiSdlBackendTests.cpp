/*
 * Checks that ImGui's Ctrl, Shift and Alt flags come from the modifiers carried by each key event
 * handed to the SDL backend. The events are built by hand and go straight to ProcessEvent, so
 * SDL's own keyboard state never hears of them, and the flags are read back from ImGui's IO after
 * each one.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>

#include <cstdlib>
#include <memory>

#include "engine/window/ImGuiContext.h"
#include "engine/window/ImGuiSdlBackend.h"
#include "engine/window/SdlWindow.h"

namespace {

using kelvo::window::FImGuiContext;
using kelvo::window::FImGuiSdlBackend;
using kelvo::window::FSdlVideo;
using kelvo::window::FSdlWindow;

// SDL_GetScancodeFromKey looks the key up in SDL's key map, so this is called after the video has
// started.
SDL_Event KeyEvent(Uint32 Type, SDL_Keycode Key, Uint16 Mods) {
  SDL_Event Event{};
  Event.type = Type;
  Event.key.type = Type;
  Event.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  Event.key.keysym.sym = Key;
  Event.key.keysym.scancode = SDL_GetScancodeFromKey(Key);
  Event.key.keysym.mod = Mods;
  return Event;
}

// SDL's own modifier state already holds every event pumped: a Ctrl pressed
// and released around a click in one batch (as typing fast, or xdotool, sends
// it) must still reach ImGui as held when the click is handled.
TEST(ImGuiSdlBackendTest, ModifiersFollowEachKeyEventNotSdlsLatestState) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  FSdlVideo Video;
  FString Error;
  if (!Video.Init(Error)) GTEST_SKIP() << "no dummy SDL video: " << Error;
  const std::unique_ptr<FSdlWindow> Window = FSdlWindow::Open("test", {64, 64}, Error);
  if (!Window) GTEST_SKIP() << "no window on the dummy driver: " << Error;
  FImGuiContext Context;
  FImGuiSdlBackend Backend(*Window);
  // SDL's own state has no Ctrl here, so a KeyCtrl that turns true below can only have come from
  // the event.
  ASSERT_EQ(SDL_GetModState() & KMOD_CTRL, 0);

  struct FCase {
    SDL_Keycode Key;
    Uint16 Mods;
    bool bCtrl, bShift, bAlt;
  };
  const FCase Cases[] = {
      {SDLK_LCTRL, KMOD_LCTRL, true, false, false},
      {SDLK_a, KMOD_LCTRL | KMOD_LSHIFT, true, true, false},
      {SDLK_LALT, KMOD_LALT, false, false, true},
      {SDLK_a, KMOD_NONE, false, false, false},
  };
  // The cases share one backend and their order matters: the last one carries no modifiers and
  // must clear the Alt left by the one before.
  for (const FCase& Case : Cases) {
    Backend.ProcessEvent(KeyEvent(SDL_KEYDOWN, Case.Key, Case.Mods));
    const ImGuiIO& IO = ImGui::GetIO();
    EXPECT_EQ(IO.KeyCtrl, Case.bCtrl) << SDL_GetKeyName(Case.Key) << " mods " << Case.Mods;
    EXPECT_EQ(IO.KeyShift, Case.bShift) << SDL_GetKeyName(Case.Key) << " mods " << Case.Mods;
    EXPECT_EQ(IO.KeyAlt, Case.bAlt) << SDL_GetKeyName(Case.Key) << " mods " << Case.Mods;
  }
  Backend.ProcessEvent(KeyEvent(SDL_KEYUP, SDLK_LCTRL, KMOD_NONE));
  EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
}

}  // namespace
