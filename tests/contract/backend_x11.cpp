// The X11 backend under the contract, on a private Xvfb, with the settings store in a scratch
// folder. Keys arrive as real X key events sent to the window; message boxes are answered with
// xdotool, as the integration tests answer them.
#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>

#include "backend.h"
#include "platform/x11/x11_display.h"
#include "test_display.h"

namespace contract {

const BackendTraits kBackend = {"x11", true, true, true, true, true, 1, true, true, true, true, true,
                                false};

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

namespace contract {

bool movePointer(platform::WindowHandle window, int x, int y) {
  Display* d = platform::x11::display();
  if (!d) return false;
  XWarpPointer(d, None, static_cast<Window>(window), 0, 0, 0, 0, x, y);
  XSync(d, False);
  return true;
}

namespace {

// What the command printed on standard output.
std::string outputOf(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  pclose(pipe);
  return output;
}

// The first shown window titled exactly caption, as xdotool names it; empty when none is up.
std::string boxTitled(const std::string& caption) {
  const std::string found =
      outputOf("xdotool search --onlyvisible --name '^" + caption + "$' 2>/dev/null");
  return found.substr(0, found.find('\n'));
}

}  // namespace

// GTK's boxes take Return as their first (default) button, Yes or OK, and Escape as No. A key
// sent while the box is still starting can be lost, so it is sent again until the box goes.
std::thread answerBox(const char* caption, platform::MessageBoxResult answer) {
  const std::string title = caption;
  const char* key = answer == platform::MessageBoxResult::No ? "Escape" : "Return";
  return answerUntilGone([title, key] {
    const std::string box = boxTitled(title);
    if (box.empty()) return false;
    outputOf("xdotool windowfocus " + box + " key " + key + " 2>/dev/null");
    return true;
  });
}

}  // namespace contract
