// The keys on X11: an event's key symbol, with the modifiers applied, becomes the virtual-key
// code the window procedure expects (posix/keysym_keys.cpp), and the keys the server does not
// repeat are repeated here.
#include "platform/x11/x11_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdint>

#include "platform/platform.h"
#include "platform/posix/keysym_keys.h"
#include "platform/x11/x11_state.h"

namespace platform::x11 {

namespace {

// The key's symbol with the modifiers applied, so that keypad 3 reads as KP_3 with Num Lock on.
KeySym keySymOf(XKeyEvent& event) {
  KeySym sym = NoSymbol;
  char text[8];
  XLookupString(&event, text, sizeof text, &sym, nullptr);
  if (sym == NoSymbol) sym = XLookupKeysym(&event, 0);
  return sym;
}

// Whether the server repeats the key by itself; true when it can't be told.
bool serverRepeats(Display* d, unsigned keycode) {
  XKeyboardState state;
  XGetKeyboardControl(d, &state);
  if (state.global_auto_repeat != AutoRepeatModeOn) return true;  // repeat is off: none here either
  return (state.auto_repeats[keycode / 8] >> (keycode % 8)) & 1;
}

// The server's repeat delay and interval in milliseconds (X's defaults when it can't say).
void repeatTiming(Display* d, unsigned& delay, unsigned& interval) {
  delay = 660;
  interval = 40;
  unsigned serverDelay = 0, serverInterval = 0;
  if (XkbGetAutoRepeatRate(d, XkbUseCoreKbd, &serverDelay, &serverInterval) && serverInterval > 0) {
    delay = serverDelay;
    interval = serverInterval;
  }
}

}  // namespace

void trackUnrepeatedKey(Display* d, const XEvent& event) {
  HeldKey& unrepeatedKey = x11State.unrepeatedKey;
  switch (event.type) {
    case KeyPress: {
      if (!recordOf(event.xkey.window) || serverRepeats(d, event.xkey.keycode)) return;
      if (unrepeatedKey.held && unrepeatedKey.press.keycode == event.xkey.keycode) return;
      unsigned delay = 0, interval = 0;
      repeatTiming(d, delay, interval);
      unrepeatedKey.held = true;
      unrepeatedKey.press = event.xkey;
      unrepeatedKey.nextTick = tickCount() + delay;
      break;
    }
    case KeyRelease:
      if (unrepeatedKey.held && event.xkey.keycode == unrepeatedKey.press.keycode)
        unrepeatedKey.held = false;
      break;
    case FocusOut:
    case DestroyNotify:
      // Key events go to the focused window; a window that lost the focus (or is gone) hears
      // no more of the key, as on Windows.
      if (unrepeatedKey.held && event.xany.window == unrepeatedKey.press.window)
        unrepeatedKey.held = false;
      break;
    default:
      break;
  }
}

bool takeDueKeyRepeat(Display* d, XKeyEvent& press) {
  HeldKey& unrepeatedKey = x11State.unrepeatedKey;
  if (!unrepeatedKey.held) return false;
  const std::uint32_t now = tickCount();
  if (static_cast<std::int32_t>(now - unrepeatedKey.nextTick) < 0) return false;
  unsigned delay = 0, interval = 0;
  repeatTiming(d, delay, interval);
  unrepeatedKey.nextTick = now + interval;
  press = unrepeatedKey.press;
  return true;
}

void stopKeyRepeat() { x11State.unrepeatedKey.held = false; }

unsigned virtualKeyOf(XKeyEvent& event) { return posix::virtualKeyOfKeysym(static_cast<std::uint32_t>(keySymOf(event))); }

}  // namespace platform::x11
