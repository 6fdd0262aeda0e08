// The X11 backend under the contract, on a private Xvfb, with the settings store in a scratch
// folder. Keys arrive as real X key events sent to the window.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdlib.h>

#include "backend.h"
#include "platform/x11/x11_display.h"
#include "test_display.h"

namespace contract {

const BackendTraits kBackend = {"x11", true, true, true, true, true, 1};

bool prepareBackend(const std::string& scratchFolder) {
  setenv("XDG_CONFIG_HOME", scratchFolder.c_str(), 1);
  return testsupport::ensureTestDisplay() && platform::x11::display() != nullptr;
}

bool pressKey(platform::WindowHandle window, const char* xKeyName, bool down, Held held) {
  Display* d = platform::x11::display();
  const KeySym sym = XStringToKeysym(xKeyName);
  if (!d || sym == NoSymbol) return false;
  XKeyEvent key{};
  key.type = down ? KeyPress : KeyRelease;
  key.display = d;
  key.window = static_cast<Window>(window);
  key.root = DefaultRootWindow(d);
  key.subwindow = None;
  key.time = CurrentTime;
  key.same_screen = True;
  key.keycode = XKeysymToKeycode(d, sym);
  key.state = held == Held::Alt ? Mod1Mask : held == Held::Shift ? ShiftMask : 0;
  XEvent event;
  event.xkey = key;
  const Status sent = XSendEvent(d, static_cast<Window>(window), True,
                                 down ? KeyPressMask : KeyReleaseMask, &event);
  XSync(d, False);
  return sent != 0 && key.keycode != 0;
}

// The cursor image the server shows at the pointer has a pixel that is not transparent.
bool cursorShownOver(platform::WindowHandle window) {
  Display* d = platform::x11::display();
  int eventBase = 0, errorBase = 0;
  if (!d || !XFixesQueryExtension(d, &eventBase, &errorBase)) return false;
  XWarpPointer(d, None, static_cast<Window>(window), 0, 0, 0, 0, 2, 2);
  XSync(d, False);
  XFixesCursorImage* image = XFixesGetCursorImage(d);
  if (!image) return false;
  bool shown = false;
  for (int i = 0; i < image->width * image->height && !shown; ++i)
    shown = (image->pixels[i] >> 24) != 0;
  XFree(image);
  return shown;
}

}  // namespace contract
