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
  // Keeps every quit request apart: Windows keeps one pending request, with the last code.
  bool queuesEveryQuit;
  // Gives a window exactly the client size asked, however small, and refuses an empty one:
  // Windows widens a framed window to its smallest size and makes windows of no size.
  bool exactWindowSizes;
  unsigned tickMilliseconds;  // how coarse tickCount is (Windows' timer: 10 to 16 ms)
};

extern const BackendTraits kBackend;

// Gets the backend ready for a test process (a private display, a scratch settings folder).
bool prepareBackend(const std::string& scratchFolder);

// A modifier held with a key.
enum class Held { Nothing, Alt, Shift };

// Sends a key press or release to one of our windows (shown, so it has the focus) the way the
// window system would deliver it. xKeyName is the key's name as the X keysym tables spell it
// ("Escape", "Up", "c", "Control_L"); held is the modifier held down with it.
bool pressKey(platform::WindowHandle window, const char* xKeyName, bool down, Held held);

// Whether the cursor shows over one of our windows (shown and mapped), asked of the window
// system itself with the pointer moved over the window as a user would.
bool cursorShownOver(platform::WindowHandle window);

}  // namespace contract
