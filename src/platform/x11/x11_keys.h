// The keys on X11: the virtual-key code of a key event, and the repeat of held keys that the
// server does not repeat itself. Private to src/platform/x11.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace platform::x11 {

// X servers never repeat some keys (Ctrl, Shift, Alt: the keymap marks modifiers as not
// repeating), while the window procedure expects every held key to repeat its key-down, as a
// Windows keyboard does (a held Ctrl keeps switching the autopilots over). Such a key, while
// held over one of our windows, is repeated here at the server's own delay and rate.
struct HeldKey {
  bool held = false;
  XKeyEvent press{};           // the press, sent again as each repeat
  std::uint32_t nextTick = 0;  // when the next repeat is due
};

// The virtual-key code the window procedure expects for a key event; 0 for a key it doesn't know.
unsigned virtualKeyOf(XKeyEvent& event);

// Starts or stops repeating a key that the server does not repeat, from an event about to be
// translated.
void trackUnrepeatedKey(Display* d, const XEvent& event);

// The press to send again when the held key's next repeat is due, at most one per call: a loop
// that falls behind gets fewer repeats, never a burst.
bool takeDueKeyRepeat(Display* d, XKeyEvent& press);

// Stops repeating the held key (its window no longer takes it).
void stopKeyRepeat();

}  // namespace platform::x11
