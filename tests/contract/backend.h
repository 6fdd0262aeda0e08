// What a backend under the contract test can do, and the few things only the backend's own
// side of the test can do for it (start a display, press a key as a user would).
#pragma once

#include <functional>
#include <string>
#include <thread>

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
  // Shows message boxes a person answers (the headless one writes their text out only).
  bool showsMessageBoxes;
  bool dialogs;  // runs modal dialogs built from templates
  bool openGl;  // makes GL contexts on its windows
  // Sees the desktop's window and other programs' windows (the headless one sees none).
  bool seesForeignWindows;
  // The test side can put the pointer on a window's own pixels and see the cursor there (not in
  // sway, which reports a floating window's place a few pixels off).
  bool placesPointer;
  // The test side's key press is one the window system's own repeat applies to: a held key
  // repeats (X11 repeats no sent event, Wine none the test can hold).
  bool holdsKeys;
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

// Moves the pointer to (x, y) in one of our shown windows' client coordinates, as a user would.
bool movePointer(platform::WindowHandle window, int x, int y);

// Answers the message box titled caption, once it is up, as a person would (its OK, Yes or No
// button, or the keys that press them), from a thread of its own: the box holds this one until
// it is answered. Ok also confirms a dialog with its default button, OK. The thread ends once
// the box has gone, or after a minute without one.
std::thread answerBox(const char* caption, platform::MessageBoxResult answer);

// What the sides of the windowing backends share (backend_shared.cpp): answerOnce, run on a
// thread of its own, looks for the box and answers it, true when it was up. It is run again
// while the box stays (an answer that comes while the box is still starting can be lost), until
// the box has gone, or a minute has passed without one.
std::thread answerUntilGone(std::function<bool()> answerOnce);

// Clears the current GL context's back buffer to the colour and reads its lower left pixel
// back as red, green, blue; false without GL.
bool clearAndReadBack(const float colour[3], unsigned char pixel[3]);

}  // namespace contract
