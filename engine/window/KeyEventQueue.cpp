/*
 * Splits key repeats into a release and a press, then cuts the queued events into batches that
 * ImGui can take one frame at a time.
 */
#include "engine/window/KeyEventQueue.h"

#include <algorithm>

namespace kelvo::window {

void QueueEvent(std::vector<SDL_Event>& Queue, const SDL_Event& Event) {
  if (Event.type != SDL_KEYDOWN || Event.key.repeat == 0) {
    Queue.push_back(Event);
    return;
  }
  SDL_Event Release = Event;
  Release.type = Release.key.type = SDL_KEYUP;
  Release.key.state = SDL_RELEASED;
  Release.key.repeat = 0;
  Queue.push_back(Release);
  Queue.push_back(Event);
}

// A down, A up gives 1; Ctrl down, button down, button up, Ctrl up gives 3. The first event can
// never be held back, so a non-empty batch always makes progress.
std::size_t EventsForThisFrame(const std::vector<SDL_Event>& Batch) {
  std::vector<SDL_Scancode> Changed;
  bool bClicked = false;
  for (std::size_t Index = 0; Index < Batch.size(); ++Index) {
    const SDL_Event& Event = Batch[Index];
    if (Event.type == SDL_MOUSEBUTTONDOWN || Event.type == SDL_MOUSEBUTTONUP) bClicked = true;
    if (Event.type != SDL_KEYDOWN && Event.type != SDL_KEYUP) continue;
    const SDL_Scancode Key = Event.key.keysym.scancode;
    const bool bChangedBefore = std::find(Changed.begin(), Changed.end(), Key) != Changed.end();
    if (bChangedBefore || (Event.type == SDL_KEYUP && bClicked)) return Index;
    Changed.push_back(Key);
  }
  return Batch.size();
}

}  // namespace kelvo::window
