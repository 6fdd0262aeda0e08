/* The integration tests' keyboard and mouse on a Wayland compositor (sway): one virtual keyboard
 * with a full "us" keymap and one virtual pointer on the first seat, both kept for the whole run,
 * driven by commands read line by line from standard input:
 *
 *   key NAME down|up           NAME an xkb keysym name: Escape, Return, Control_L, Up, a, space
 *   tap NAME                   down, then up
 *   motion DX DY               relative pointer motion
 *   motion_absolute X Y W H    the pointer to X, Y of a W x H extent spanning every output
 *   button left|right|middle down|up
 *   click left|right|middle    down, then up
 *   quit
 *
 * A key is the one whose first level gives NAME; a keysym that only a higher level gives (A, KP_3,
 * question) is sent with the modifiers that select that level (Shift, NumLock) added to the
 * modifiers' state while its key is down.
 *
 * It writes "ready" once both devices exist, and answers each command with "ok", or "error ..."
 * and the reason, once the compositor has received it (after a round trip), so the caller knows
 * the input has been delivered before it looks at the result. Keys and buttons still held at the
 * end are released, so that nothing stays stuck for whatever runs next on the same seat.
 *
 * One keymap for the whole run matters: tools that upload a new keymap per key (wtype) lose
 * keys in clients such as GTK that read the keymap only when the keyboard enters them. */

#define _GNU_SOURCE
#include <errno.h>
#include <linux/input-event-codes.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

/* xkb keycodes are the kernel's (evdev) codes plus 8; the protocol carries the kernel's. */
enum { EVDEV_OFFSET = 8, MAX_HELD = 256 };

struct input {
  struct wl_display *display;
  struct wl_seat *seat;
  struct zwp_virtual_keyboard_manager_v1 *keyboard_manager;
  struct zwlr_virtual_pointer_manager_v1 *pointer_manager;
  struct zwp_virtual_keyboard_v1 *keyboard;
  struct zwlr_virtual_pointer_v1 *pointer;
  struct xkb_context *context;
  struct xkb_keymap *keymap;
  struct xkb_state *state;
  bool key_held[MAX_HELD];          /* by xkb keycode */
  xkb_mod_mask_t level_mods[MAX_HELD]; /* modifiers added while that key is down */
  bool button_held[3];              /* left, right, middle */
};

static const struct {
  const char *name;
  uint32_t code;
} buttons[] = {{"left", BTN_LEFT}, {"right", BTN_RIGHT}, {"middle", BTN_MIDDLE}};

static void on_global(void *data, struct wl_registry *registry, uint32_t name,
                      const char *interface, uint32_t version) {
  struct input *input = data;
  (void)version;
  if (strcmp(interface, wl_seat_interface.name) == 0 && !input->seat) {
    input->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  } else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    input->keyboard_manager =
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
  } else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    input->pointer_manager =
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
  }
}

static void on_global_remove(void *data, struct wl_registry *registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static uint32_t now_ms(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

/* Builds the keymap and hands it to the virtual keyboard through a memory file. */
static bool upload_keymap(struct input *input) {
  /* No environment names: XKB_DEFAULT_LAYOUT and the like must not change the tests' keys. */
  input->context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (!input->context) return false;
  const struct xkb_rule_names names = {.rules = "evdev", .model = "pc105", .layout = "us"};
  input->keymap = xkb_keymap_new_from_names(input->context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!input->keymap) return false;
  input->state = xkb_state_new(input->keymap);
  char *text = xkb_keymap_get_as_string(input->keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (!text) return false;
  size_t size = strlen(text) + 1;  /* the terminating zero is part of a Wayland keymap */
  int fd = memfd_create("vantorel-keymap", MFD_CLOEXEC);
  bool written = fd >= 0 && write(fd, text, size) == (ssize_t)size;
  free(text);
  if (!written) {
    if (fd >= 0) close(fd);
    return false;
  }
  zwp_virtual_keyboard_v1_keymap(input->keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                 (uint32_t)size);
  close(fd);
  return true;
}

/* The key that gives keysym on the first layout: the lowest keycode that gives it on its first
 * level, else on the lowest level that some modifiers select (*mods: those modifiers). Returns 0
 * when no key gives it. */
static xkb_keycode_t keycode_of(const struct input *input, xkb_keysym_t keysym,
                                xkb_mod_mask_t *mods) {
  xkb_keycode_t first = xkb_keymap_min_keycode(input->keymap);
  xkb_keycode_t last = xkb_keymap_max_keycode(input->keymap);
  if (last >= MAX_HELD) last = MAX_HELD - 1;
  for (xkb_level_index_t level = 0; level < 8; ++level) {
    for (xkb_keycode_t code = first; code <= last; ++code) {
      const xkb_keysym_t *syms;
      int count = xkb_keymap_key_get_syms_by_level(input->keymap, code, 0, level, &syms);
      for (int i = 0; i < count; ++i) {
        if (syms[i] != keysym) continue;
        *mods = 0;
        if (level == 0) return code;
        if (xkb_keymap_key_get_mods_for_level(input->keymap, code, 0, level, mods, 1) == 1)
          return code;
      }
    }
  }
  return 0;
}

/* The modifiers' state as the keys held make it, sent to the compositor. */
static void send_modifiers(struct input *input) {
  xkb_mod_mask_t added = 0;
  for (xkb_keycode_t code = 0; code < MAX_HELD; ++code) added |= input->level_mods[code];
  zwp_virtual_keyboard_v1_modifiers(
      input->keyboard, xkb_state_serialize_mods(input->state, XKB_STATE_MODS_DEPRESSED) | added,
      xkb_state_serialize_mods(input->state, XKB_STATE_MODS_LATCHED),
      xkb_state_serialize_mods(input->state, XKB_STATE_MODS_LOCKED),
      xkb_state_serialize_layout(input->state, XKB_STATE_LAYOUT_EFFECTIVE));
}

/* level_mods: the modifiers that select the keysym's level, in effect while the key is down. */
static void send_key(struct input *input, xkb_keycode_t code, xkb_mod_mask_t level_mods,
                     bool down) {
  if (down && level_mods && !input->key_held[code]) {
    input->level_mods[code] = level_mods;
    send_modifiers(input);
  }
  zwp_virtual_keyboard_v1_key(input->keyboard, now_ms(), code - EVDEV_OFFSET,
                              down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                   : WL_KEYBOARD_KEY_STATE_RELEASED);
  input->key_held[code] = down;
  /* A modifier's key changes the modifiers' state too, which the compositor is told apart. */
  bool changed = xkb_state_update_key(input->state, code, down ? XKB_KEY_DOWN : XKB_KEY_UP) != 0;
  if (!down && input->level_mods[code]) {
    input->level_mods[code] = 0;
    changed = true;
  }
  if (changed) send_modifiers(input);
}

static void send_button(struct input *input, size_t which, bool down) {
  zwlr_virtual_pointer_v1_button(input->pointer, now_ms(), buttons[which].code,
                                 down ? WL_POINTER_BUTTON_STATE_PRESSED
                                      : WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(input->pointer);
  input->button_held[which] = down;
}

static bool parse_state(const char *word, bool *down) {
  if (!word) return false;
  if (strcmp(word, "down") == 0) *down = true;
  else if (strcmp(word, "up") == 0) *down = false;
  else return false;
  return true;
}

static bool parse_double(const char *word, double *value) {
  if (!word) return false;
  char *end;
  errno = 0;
  *value = strtod(word, &end);
  return errno == 0 && end != word && *end == '\0';
}

static bool parse_uint(const char *word, uint32_t *value) {
  if (!word || *word == '-') return false;
  char *end;
  errno = 0;
  unsigned long parsed = strtoul(word, &end, 10);
  if (errno != 0 || end == word || *end != '\0' || parsed > UINT32_MAX) return false;
  *value = (uint32_t)parsed;
  return true;
}

/* Performs one command line; returns NULL when done, else the reason it was refused. The words
 * after the command's own are checked so that a typing error in a test shows as an error. */
static const char *perform(struct input *input, char *line, bool *quit) {
  char *save;
  char *command = strtok_r(line, " \t", &save);
  char *words[5] = {0};
  int count = 0;
  for (char *word; (word = strtok_r(NULL, " \t", &save));) {
    if (count == 5) return "too many arguments";
    words[count++] = word;
  }
  if (!command) return "empty command";

  if (strcmp(command, "key") == 0 || strcmp(command, "tap") == 0) {
    bool tap = command[0] == 't';
    bool down = true;
    if (count != (tap ? 1 : 2) || (!tap && !parse_state(words[1], &down)))
      return tap ? "usage: tap NAME" : "usage: key NAME down|up";
    xkb_keysym_t keysym = xkb_keysym_from_name(words[0], XKB_KEYSYM_NO_FLAGS);
    if (keysym == XKB_KEY_NoSymbol) return "unknown keysym name";
    xkb_mod_mask_t level_mods;
    xkb_keycode_t code = keycode_of(input, keysym, &level_mods);
    if (!code) return "no key gives that keysym in the us keymap";
    send_key(input, code, level_mods, down);
    if (tap) send_key(input, code, 0, false);
    return NULL;
  }
  if (strcmp(command, "motion") == 0) {
    double dx, dy;
    if (count != 2 || !parse_double(words[0], &dx) || !parse_double(words[1], &dy))
      return "usage: motion DX DY";
    zwlr_virtual_pointer_v1_motion(input->pointer, now_ms(), wl_fixed_from_double(dx),
                                   wl_fixed_from_double(dy));
    zwlr_virtual_pointer_v1_frame(input->pointer);
    return NULL;
  }
  if (strcmp(command, "motion_absolute") == 0) {
    uint32_t x, y, width, height;
    if (count != 4 || !parse_uint(words[0], &x) || !parse_uint(words[1], &y) ||
        !parse_uint(words[2], &width) || !parse_uint(words[3], &height) || width == 0 ||
        height == 0)
      return "usage: motion_absolute X Y W H";
    zwlr_virtual_pointer_v1_motion_absolute(input->pointer, now_ms(), x, y, width, height);
    zwlr_virtual_pointer_v1_frame(input->pointer);
    return NULL;
  }
  if (strcmp(command, "button") == 0 || strcmp(command, "click") == 0) {
    bool click = command[0] == 'c';
    bool down = true;
    if (count != (click ? 1 : 2) || (!click && !parse_state(words[1], &down)))
      return click ? "usage: click left|right|middle" : "usage: button left|right|middle down|up";
    for (size_t which = 0; which < sizeof buttons / sizeof buttons[0]; ++which) {
      if (strcmp(words[0], buttons[which].name) == 0) {
        send_button(input, which, down);
        if (click) send_button(input, which, false);
        return NULL;
      }
    }
    return "unknown button";
  }
  if (strcmp(command, "quit") == 0) {
    if (count != 0) return "usage: quit";
    *quit = true;
    return NULL;
  }
  return "unknown command";
}

static void release_everything(struct input *input) {
  for (xkb_keycode_t code = 0; code < MAX_HELD; ++code)
    if (input->key_held[code]) send_key(input, code, 0, false);
  for (size_t which = 0; which < sizeof buttons / sizeof buttons[0]; ++which)
    if (input->button_held[which]) send_button(input, which, false);
  wl_display_roundtrip(input->display);
}

int main(void) {
  struct input input = {0};
  input.display = wl_display_connect(NULL);
  if (!input.display) {
    fprintf(stderr, "wayland-input: cannot connect to the compositor (WAYLAND_DISPLAY=%s)\n",
            getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "");
    return 2;
  }
  struct wl_registry *registry = wl_display_get_registry(input.display);
  wl_registry_add_listener(registry, &registry_listener, &input);
  wl_display_roundtrip(input.display);
  if (!input.seat || !input.keyboard_manager || !input.pointer_manager) {
    fprintf(stderr, "wayland-input: the compositor lacks a seat, virtual keyboards or virtual "
                    "pointers\n");
    return 2;
  }
  input.keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(input.keyboard_manager, input.seat);
  input.pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(input.pointer_manager, input.seat);
  if (!upload_keymap(&input)) {
    fprintf(stderr, "wayland-input: cannot build the us keymap\n");
    return 2;
  }
  if (wl_display_roundtrip(input.display) < 0) {
    fprintf(stderr, "wayland-input: the compositor refused the devices\n");
    return 2;
  }
  printf("ready\n");
  fflush(stdout);

  char *line = NULL;
  size_t capacity = 0;
  bool quit = false;
  int status = 0;
  while (!quit && getline(&line, &capacity, stdin) >= 0) {
    line[strcspn(line, "\r\n")] = '\0';
    const char *refused = perform(&input, line, &quit);
    if (wl_display_roundtrip(input.display) < 0) {
      printf("error the connection to the compositor was lost\n");
      status = 1;
      break;
    }
    if (refused) printf("error %s\n", refused);
    else printf("ok\n");
    fflush(stdout);
  }
  free(line);
  if (status == 0) release_everything(&input);
  zwp_virtual_keyboard_v1_destroy(input.keyboard);
  zwlr_virtual_pointer_v1_destroy(input.pointer);
  zwp_virtual_keyboard_manager_v1_destroy(input.keyboard_manager);
  zwlr_virtual_pointer_manager_v1_destroy(input.pointer_manager);
  wl_seat_destroy(input.seat);
  wl_registry_destroy(registry);
  wl_display_disconnect(input.display);
  xkb_state_unref(input.state);
  xkb_keymap_unref(input.keymap);
  xkb_context_unref(input.context);
  return status;
}
