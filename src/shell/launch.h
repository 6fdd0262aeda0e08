// How the program was started: the command line and the host's environment read once into one
// value that says what this run does. Everything that differs between the preview, the show,
// the configuration dialog and a run inside another program's screensaver window asks this value.
#pragma once

#include "platform/platform.h"
#include "shell/frame_pacing.h"

// Host: drawn inside a screensaver host's window (or a window of its own), the host owning the
// session. Usage: the arguments were not understood (exit code 2). Help: the options were asked for.
enum class SaverMode { Preview, Show, Configure, Host, Usage, Help };

struct Launch {
  SaverMode mode = SaverMode::Configure;
  // The window to draw inside, filling it and following its size (the preview's or the
  // screensaver host's); 0 for a window of our own.
  platform::WindowHandle hostWindow = 0;
  // The window that owns the configuration dialog (the settings page that asked for it): the
  // dialog stays above it and the page waits for it. 0 for none.
  platform::WindowHandle dialogOwner = 0;
  const char* title = "";
  // Full screen at the stored size: the display mode is switched and the cursor hidden.
  bool switchesDisplayMode = false;
  // The stored settings are loaded, and their frame rate is the one paced for.
  bool readsSettings = false;
  // A mouse that wanders ends the program; otherwise it only hides the overlay text.
  bool exitOnMouse = false;
  // Escape ends the program at the end of the frame.
  bool exitOnEscape = false;
  // Any key ends the program (exit code 0), as a screensaver of its own ends.
  bool exitOnAnyKey = false;
  // A screensaver of its own: one window over every output, above every other window.
  bool coversEveryOutput = false;
  // A person may be asked: message boxes wait for an answer. Not in the host grammar, where
  // the screen may be locked and nobody can answer: every message goes to standard error only.
  bool asksPerson = true;

  // The run's windows are top-level ones of its own (the show's, the dialog's, a window to try
  // the saver in), sized and drawn in the display's real pixels whatever its scale: the stored
  // screen size is a size in pixels. A window inside another program's (the preview's, a host's,
  // the desktop's) is left to scale as that program's does.
  bool drawsInRealPixels = false;
  // Host mode without a named window: the desktop's own window is the host.
  bool drawsOnDesktop = false;
  // How the frames are paced: the show and the preview steer their sleep every ten seconds; a
  // host's run sleeps until each frame is due, so the rate it is given holds from the start.
  PacingRule pacingRule = PacingRule::SteerEveryTenSeconds;
  // Values given on the command line override the stored ones for this run only; nothing is
  // written back. A host's run paces at kHostFps unless its command line says otherwise
  // ("--fps stored" reads the stored rate instead; "--fps max" is an infinite rate).
  bool overridesFps = false;
  float fps = 0.0f;
  bool overridesGravity = false;
  float gravity = 0.0f;
  bool overridesBoxMass = false;
  float boxMass = 0.0f;
  bool showsOverlay = true;
  // Where no keyboard reaches the program (a host's window or the desktop's): every plane, plane
  // 0 too, flies by autopilot from the first frame, unless the command line says otherwise.
  bool autopilotsFromStart = false;
  // The camera the run starts with (1..5), or kCameraTour: each in turn, kCameraTourSeconds each.
  int camera = 1;
  // The argument that was not understood (Usage mode), and the program's name for messages.
  const char* badArgument = "";
  const char* programName = "vantorel";
};

// The frame rate of a run inside an X11 screensaver host that names none: a screensaver runs
// while nobody watches, often on a laptop.
constexpr float kHostFps = 30.0f;

// The camera choice that shows each camera in turn, and how long each is shown.
constexpr int kCameraTour = 0;
constexpr unsigned kCameraTourSeconds = 20;

// The mode named by the command line's second character (the first is not looked at):
// p or P preview, s or S show, anything else (also a line shorter than two) configuration.
SaverMode chooseMode(const char* commandLine);
// The preview's host window: the decimal number after the first blank (white space skipped,
// an optional sign, digits up to the first non-digit). No blank, no digits, a negative value
// or one beyond 32 bits gives no window (0).
platform::WindowHandle previewParent(const char* commandLine);

// The configuration dialog's owner: the decimal handle after a colon in the third place, as the
// settings page writes "/c:4660" (the same digits rule as previewParent); 0 without one.
platform::WindowHandle dialogOwner(const char* commandLine);

// Reads a command line such as "/s", "/p 4660" or "/c:4660" (null reads as empty).
Launch parseLaunch(const char* commandLine);

// Reads the program's arguments (argv[0] is its name) and $XSCREENSAVER_WINDOW (null when unset).
// A first argument that is one of the X11 host's words (--root, --window-id ID, --window,
// --fps N|max|stored, --gravity X, --box-mass X, --no-overlay, --no-autopilot, --camera N|cycle,
// --help; each also with one dash) or starts with two dashes, or no argument at all while the variable is set, selects the host grammar,
// where every argument must be one of those words; anything else is the switch grammar of
// parseLaunch, the arguments joined by blanks.
Launch parseArguments(int argc, const char* const* argv, const char* hostWindowVariable);

// A window id as hosts write it: decimal, or hexadecimal after 0x; the whole text must be the
// number, not 0, and fit 32 bits. 0 for anything else.
platform::WindowHandle parseWindowId(const char* text);

// The one-line usage message for a launch in Usage mode, and the help text with the defaults
// the options start from (settings as they are now: the compiled defaults at start-up).
void formatUsage(const Launch& l, char* text, int capacity);
void formatHelp(const Launch& l, char* text, int capacity);

// This run's launch value, set by the entry before anything else runs.
extern Launch launch;
