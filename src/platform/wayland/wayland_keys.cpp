// The keys on Wayland: the compositor's keymap read with xkbcommon, each key event's symbol
// made the virtual-key code the window procedure expects (posix/keysym_keys.cpp), and the held
// key repeated here at the compositor's rate, since Wayland leaves repeating to its clients.
#include <sys/mman.h>
#include <unistd.h>

#include "platform/posix/keysym_keys.h"
#include "platform/wayland/wayland_state.h"

namespace platform::wayland {
namespace {

constexpr unsigned kVkAlt = 0x12, kVkF10 = 0x79;

// The message a key makes on the focused window; false for a key the saver has no code for.
bool keyMessage(std::uint32_t code, bool down, Message& message) {
  WaylandState& state = waylandState;
  if (!state.keyState || !state.keyboardSurface) return false;
  const WindowHandle window = windowOf(state.keyboardSurface);
  const xkb_keysym_t sym = xkb_state_key_get_one_sym(state.keyState, code + 8);
  const unsigned vk = posix::virtualKeyOfKeysym(sym);
  if (!window || vk == 0) return false;
  // Alt itself, keys with Alt held, and F10 are system keys, as the window procedure expects.
  const bool alt =
      xkb_state_mod_name_is_active(state.keyState, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0 ||
      vk == kVkAlt || vk == kVkF10;
  message = Message{};
  message.window = window;
  message.kind = down ? (alt ? kMsgSysKeyDown : kMsgKeyDown) : (alt ? kMsgSysKeyUp : kMsgKeyUp);
  message.wParam = vk;
  return true;
}

void onKeymap(void*, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
  WaylandState& state = waylandState;
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    close(fd);
    return;
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  if (!state.xkbContext) state.xkbContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap =
      state.xkbContext ? xkb_keymap_new_from_string(state.xkbContext, static_cast<const char*>(text),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS)
                       : nullptr;
  munmap(text, size);
  if (!keymap) return;
  if (state.keyState) xkb_state_unref(state.keyState);
  if (state.keymap) xkb_keymap_unref(state.keymap);
  state.keymap = keymap;
  state.keyState = xkb_state_new(keymap);
  state.heldKey = 0;
}

void onEnter(void*, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
  waylandState.keyboardSurface = surface;
}

void onLeave(void*, wl_keyboard*, std::uint32_t, wl_surface* surface) {
  if (waylandState.keyboardSurface == surface) waylandState.keyboardSurface = nullptr;
  waylandState.heldKey = 0;
}

void onKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t code,
           std::uint32_t keyState) {
  WaylandState& state = waylandState;
  const bool down = keyState == WL_KEYBOARD_KEY_STATE_PRESSED;
  Message message;
  if (keyMessage(code, down, message)) state.generated.push_back(message);
  // Every held key repeats, modifiers too (the keymap marks those as not repeating), as a
  // Windows keyboard repeats them: a held Ctrl keeps switching the autopilots.
  if (down && state.keymap && state.repeatRate > 0) {
    state.heldKey = code;
    state.nextRepeatTick = tickCount() + static_cast<std::uint32_t>(state.repeatDelay);
  } else if (!down && state.heldKey == code) {
    state.heldKey = 0;
  }
}

void onModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                 std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
  if (waylandState.keyState)
    xkb_state_update_mask(waylandState.keyState, depressed, latched, locked, 0, 0, group);
}

void onRepeatInfo(void*, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
  waylandState.repeatRate = rate;
  waylandState.repeatDelay = delay;
  if (rate <= 0) waylandState.heldKey = 0;
}

const wl_keyboard_listener kKeyboardListener = {onKeymap, onEnter,     onLeave,
                                                onKey,    onModifiers, onRepeatInfo};

}  // namespace

void attachKeyboard(wl_keyboard* keyboard) {
  waylandState.keyboard = keyboard;
  wl_keyboard_add_listener(keyboard, &kKeyboardListener, nullptr);
}

bool takeDueKeyRepeat(Message& message) {
  WaylandState& state = waylandState;
  if (state.heldKey == 0 || state.repeatRate <= 0) return false;
  const std::uint32_t now = tickCount();
  if (static_cast<std::int32_t>(now - state.nextRepeatTick) < 0) return false;
  // A loop that falls behind gets fewer repeats, never a burst.
  state.nextRepeatTick = now + static_cast<std::uint32_t>(1000 / state.repeatRate);
  return keyMessage(state.heldKey, true, message);
}

}  // namespace platform::wayland
