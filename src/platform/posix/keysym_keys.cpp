// Key symbols as the virtual-key codes the window procedure expects (Windows' numbering). X11
// and xkbcommon number key symbols alike, so every POSIX display backend reads keys here.
#include "platform/posix/keysym_keys.h"

#include <X11/keysym.h>

#include "platform/platform.h"

namespace platform::posix {

// Runs that are consecutive in both numberings are mapped by their offset from the first symbol;
// the switch takes the rest one by one.
unsigned virtualKeyOfKeysym(std::uint32_t sym) {
  // Both letter cases give one code, since a virtual key stands for the key and not the character:
  // XK_q and XK_Q are each 16 past their A, so both give 0x41 + 16 = 0x51.
  if (sym >= XK_a && sym <= XK_z) return 0x41 + static_cast<unsigned>(sym - XK_a);
  if (sym >= XK_A && sym <= XK_Z) return 0x41 + static_cast<unsigned>(sym - XK_A);
  if (sym >= XK_0 && sym <= XK_9) return 0x30 + static_cast<unsigned>(sym - XK_0);
  // Keypad digits stay distinct from the top row's: XK_KP_5 gives 0x65, XK_5 gives 0x35.
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return 0x60 + static_cast<unsigned>(sym - XK_KP_0);
  if (sym >= XK_F1 && sym <= XK_F24) return 0x70 + static_cast<unsigned>(sym - XK_F1);
  switch (sym) {
    case XK_BackSpace: return 0x08;
    // X11 layouts usually report Shift+Tab as XK_ISO_Left_Tab, which would otherwise fall through
    // to 0.
    case XK_Tab: case XK_ISO_Left_Tab: return 0x09;
    case XK_Return: case XK_KP_Enter: return 0x0D;
    // Left and right modifiers share a code, so the caller can't tell them apart.
    case XK_Shift_L: case XK_Shift_R: return 0x10;
    case XK_Control_L: case XK_Control_R: return kVkControl;
    case XK_Alt_L: case XK_Alt_R: return 0x12;
    case XK_Pause: return 0x13;
    case XK_Caps_Lock: return 0x14;
    case XK_Escape: return kVkEscape;
    case XK_space: return kVkSpace;
    // With Num Lock off the keypad sends these XK_KP_ symbols instead of digits.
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

}  // namespace platform::posix
