// How the program was started: the command line (and later the host's environment) read once
// into one value that says what this run does. Everything that differs between the preview,
// the show and the configuration dialog asks this value.
#pragma once

#include "platform/platform.h"

enum class SaverMode { Preview, Show, Configure };

struct Launch {
  SaverMode mode = SaverMode::Configure;
  // The window to draw inside, filling it (the preview's host); 0 for a window of our own.
  platform::WindowHandle hostWindow = 0;
  const char* title = "";
  // Full screen at the stored size: the display mode is switched and the cursor hidden.
  bool switchesDisplayMode = false;
  // The stored settings are loaded, and their frame rate is the one paced for.
  bool readsSettings = false;
  // A mouse that wanders ends the program; otherwise it only hides the overlay text.
  bool exitOnMouse = false;
  // Escape ends the program at the end of the frame.
  bool exitOnEscape = false;
};

// The mode named by the command line's second character (the first is not looked at):
// p or P preview, s or S show, anything else (also a line shorter than two) configuration.
SaverMode chooseMode(const char* commandLine);
// The preview's host window: the decimal number after the first blank (white space skipped,
// an optional sign, digits up to the first non-digit). No blank, no digits, a negative value
// or one beyond 32 bits gives no window (0).
platform::WindowHandle previewParent(const char* commandLine);

// Reads a command line such as "/s", "/p 4660" or "/c:4660" (null reads as empty).
Launch parseLaunch(const char* commandLine);

// This run's launch value, set by the entry before anything else runs.
extern Launch launch;
