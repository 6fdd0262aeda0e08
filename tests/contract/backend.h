// What a backend under the contract test can do, and the few things only the backend's own
// side of the test can do for it (start a display, press a key as a user would).
#pragma once

#include <string>

#include "platform/platform.h"

namespace contract {

struct BackendTraits {
  const char* name;
  bool windows;   // creates real windows and reports their sizes
  bool pictures;  // decodes BMP, JPEG and GIF files
  bool glyphs;    // rasterises the overlay font
};

extern const BackendTraits kBackend;

// Gets the backend ready for a test process (a private display, a scratch settings folder).
bool prepareBackend(const std::string& scratchFolder);

// Sends a key press or release to one of our windows the way the window system would
// deliver it. xKeyName is the key's name as the X keysym tables spell it ("Escape", "Up",
// "c", "Control_L"); alt holds Alt with it.
bool pressKey(platform::WindowHandle window, const char* xKeyName, bool down, bool alt);

// Whether the cursor shows over one of our windows (shown and mapped), asked of the window
// system itself with the pointer moved over the window as a user would.
bool cursorShownOver(platform::WindowHandle window);

}  // namespace contract
