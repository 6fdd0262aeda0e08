// The keys on X11: key symbols become the virtual-key codes the window procedure expects, and
// the keys the server does not repeat are repeated here.
#include "platform/x11/x11_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdint>

#include "platform/platform.h"
#include "platform/x11/x11_state.h"

namespace platform::x11 {

namespace {

// The virtual-key code of a key symbol (Windows' codes); 0 for any other key.
unsigned virtualKeyOfSymbol(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return 0x41 + static_cast<unsigned>(sym - XK_a);
  if (sym >= XK_A && sym <= XK_Z) return 0x41 + static_cast<unsigned>(sym - XK_A);
  if (sym >= XK_0 && sym <= XK_9) return 0x30 + static_cast<unsigned>(sym - XK_0);
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return 0x60 + static_cast<unsigned>(sym - XK_KP_0);
  if (sym >= XK_F1 && sym <= XK_F24) return 0x70 + static_cast<unsigned>(sym - XK_F1);
  switch (sym) {
    case XK_BackSpace: return 0x08;
    case XK_Tab: case XK_ISO_Left_Tab: return 0x09;
    case XK_Return: case XK_KP_Enter: return 0x0D;
    case XK_Shift_L: case XK_Shift_R: return 0x10;
    case XK_Control_L: case XK_Control_R: return kVkControl;
    case XK_Alt_L: case XK_Alt_R: return 0x12;
    case XK_Pause: return 0x13;
    case XK_Caps_Lock: return 0x14;
    case XK_Escape: return kVkEscape;
    case XK_space: return kVkSpace;
    case XK_Prior: case XK_KP_Prior: return 0x21;
    case XK_Next: case XK_KP_Next: return 0x22;
    case XK_End: case XK_KP_End: return 0x23;
    case XK_Home: case XK_KP_Home: return 0x24;
    case XK_Left: case XK_KP_Left: return kVkLeft;
    case XK_Up: case XK_KP_Up: return kVkUp;
    case XK_Right: case XK_KP_Right: return kVkRight;
    case XK_Down: case XK_KP_Down: return kVkDown;
    case XK_Insert: case XK_KP_Insert: return 0x2D;
    case XK_Delete: case XK_KP_Delete: return 0x2E;
    case XK_KP_Multiply: return 0x6A;
    case XK_KP_Add: return 0x6B;
    case XK_KP_Subtract: return 0x6D;
    case XK_KP_Decimal: return 0x6E;
    case XK_KP_Divide: return 0x6F;
    case XK_Num_Lock: return 0x90;
    default: return 0;
  }
}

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

unsigned virtualKeyOf(XKeyEvent& event) { return virtualKeyOfSymbol(keySymOf(event)); }

}  // namespace platform::x11
