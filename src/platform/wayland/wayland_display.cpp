// The Wayland backend's connection to the compositor: the globals it offers (compositor, shell,
// layer shell, seat, outputs), bound once, and the outputs followed as they come and go.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/wayland/wayland_backend.h"
#include "platform/wayland/wayland_protocols.h"
#include "platform/wayland/wayland_state.h"

namespace platform::wayland {

// Keeps one shared connection state, which the listeners below fill and the rest of the backend
// reads. The first display() call connects, registers the registry listener and makes two round
// trips; the callbacks run while those, or later dispatches, handle events. onGlobal binds what
// the backend uses and hooks up the listeners that answer pings, attach or drop the input devices
// and record output sizes. Outputs can come and go later, so they are kept in a list matched by
// proxy or by global name.
WaylandState waylandState;

namespace {

// The serial goes back unchanged, which is how the compositor matches the answer to its ping; a
// client that doesn't answer may be treated as hung.
void onPing(void*, xdg_wm_base* wmBase, std::uint32_t serial) { xdg_wm_base_pong(wmBase, serial); }
const xdg_wm_base_listener kWmBaseListener = {onPing};

// Listeners look the record up by proxy instead of holding a pointer to it, since adding or
// erasing an output can move the records.
OutputRecord* outputRecord(wl_output* output) {
  for (OutputRecord& record : waylandState.outputs)
    if (record.output == output) return &record;
  return nullptr;
}

void onOutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, const char*, const char*, std::int32_t) {}
void onOutputMode(void*, wl_output* output, std::uint32_t flags, std::int32_t width,
                  std::int32_t height, std::int32_t) {
  OutputRecord* record = outputRecord(output);
  // An output may announce several modes; only the one flagged as current sets the size.
  if (record && (flags & WL_OUTPUT_MODE_CURRENT)) {
    record->width = width;
    record->height = height;
  }
}
// libwayland aborts on an event whose handler is null, so events of no interest still get an empty
// one.
void onOutputDone(void*, wl_output*) {}
void onOutputScale(void*, wl_output*, std::int32_t) {}
void onOutputName(void*, wl_output*, const char*) {}
void onOutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {onOutputGeometry, onOutputMode,  onOutputDone,
                                            onOutputScale,    onOutputName, onOutputDescription};

void onSeatCapabilities(void*, wl_seat* seat, std::uint32_t capabilities) {
  const bool hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (hasKeyboard && !waylandState.keyboard) attachKeyboard(wl_seat_get_keyboard(seat));
  // A lost keyboard also clears its focus and held key; otherwise takeDueKeyRepeat would go on
  // repeating a key whose release can't arrive any more.
  if (!hasKeyboard && waylandState.keyboard) {
    wl_keyboard_destroy(waylandState.keyboard);
    waylandState.keyboard = nullptr;
    waylandState.keyboardSurface = nullptr;
    waylandState.heldKey = 0;
  }
  if (hasPointer && !waylandState.pointer) attachPointer(wl_seat_get_pointer(seat));
  if (!hasPointer && waylandState.pointer) {
    wl_pointer_destroy(waylandState.pointer);
    waylandState.pointer = nullptr;
    waylandState.pointerSurface = nullptr;
  }
}
void onSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {onSeatCapabilities, onSeatName};

// For everything but outputs the first global of a kind wins, and a second one is ignored.
void onGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  WaylandState& state = waylandState;
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !state.compositor) {
    // Binding above the offered version is a protocol error, so the lower of the two is taken: an
    // offer of 6 binds 4, an offer of 3 binds 3.
    state.compositor = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, version < 4 ? version : 4));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !state.wmBase) {
    state.wmBase = static_cast<xdg_wm_base*>(
        wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(state.wmBase, &kWmBaseListener, nullptr);
  } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 &&
             !state.layerShell) {
    state.layerShell = static_cast<zwlr_layer_shell_v1*>(
        wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, version < 4 ? version : 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !state.shm) {
    state.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !state.seat) {
    state.seat = static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5));
    wl_seat_add_listener(state.seat, &kSeatListener, nullptr);
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    OutputRecord record;
    record.globalName = name;
    record.output = static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, version < 2 ? version : 2));
    state.outputs.push_back(record);
    wl_output_add_listener(record.output, &kOutputListener, nullptr);
    // The record is already listed here, but its mode event comes only with a later dispatch.
    outputAdded(record.output);
  }
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t name) {
  auto& outputs = waylandState.outputs;
  for (auto it = outputs.begin(); it != outputs.end(); ++it) {
    if (it->globalName != name) continue;
    wl_output* output = it->output;
    // Told first, while the record is still listed and the proxy still alive; the proxy is
    // destroyed last.
    outputRemoved(output);
    outputs.erase(it);
    wl_output_destroy(output);
    return;
  }
}

const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

}  // namespace

wl_display* display() {
  WaylandState& state = waylandState;
  // A failed attempt is remembered too: later calls return null without trying again.
  if (state.connectionTried) return state.connection;
  state.connectionTried = true;
  state.connection = wl_display_connect(nullptr);
  if (!state.connection) return nullptr;
  state.registry = wl_display_get_registry(state.connection);
  wl_registry_add_listener(state.registry, &kRegistryListener, nullptr);
  // The first round trip brings the globals, the second what the bound ones say at once (the
  // seat's capabilities, the outputs' modes).
  wl_display_roundtrip(state.connection);
  wl_display_roundtrip(state.connection);
  // Only these two are required; without a layer shell, shm or seat the connection still stands.
  if (!state.compositor || !state.wmBase) {
    std::fprintf(stderr, "vantorel: the Wayland compositor offers no %s\n",
                 state.compositor ? "xdg-shell" : "wl_compositor");
    wl_display_disconnect(state.connection);
    state = WaylandState{};
    // The reset drops pointers that died with the connection, and this flag with them, so it is
    // set again to prevent a second attempt.
    state.connectionTried = true;
    return nullptr;
  }
  return state.connection;
}

bool connect() {
  if (display()) return true;
  const char* name = std::getenv("WAYLAND_DISPLAY");
  std::fprintf(stderr, "vantorel: can't connect to the Wayland compositor \"%s\"\n",
               name && name[0] ? name : "wayland-0");
  return false;
}

// Nothing to take back: GTK's handlers on Wayland don't replace any of ours.
void claimErrorHandlers() {}

}  // namespace platform::wayland
