#pragma once
// The window's events, handed to ImGui a frame's worth at a time. ImGui reads
// each key's state once a frame, so a key that goes down and up (or up and
// down again) between two frames would be lost: typing fast, or a key repeat,
// would drop presses. Each key therefore changes state at most once a frame;
// the event that would change it a second time waits, with all after it, for
// the next frame, so that order is kept. A key released after a click waits
// too, so that a modifier held for the click is still held when ImGui sees it.
//
// Key repeats arrive as further presses of a held key, which ImGui cannot
// tell from holding it: each becomes a release and a press, in frames of
// their own, so that every repeat the system sends is one keystroke (ImGui's
// own repeat is switched off by whoever owns the context).

#include <SDL.h>

#include <cstddef>
#include <vector>

namespace kelvo::window {

// Appends Event to Queue, a repeat as a release followed by a press (the press
// keeps its repeat mark, so that it is not taken for a fresh press).
void QueueEvent(std::vector<SDL_Event>& Queue, const SDL_Event& Event);

// How many events from the start of Batch go to ImGui in this frame.
std::size_t EventsForThisFrame(const std::vector<SDL_Event>& Batch);

}  // namespace kelvo::window
