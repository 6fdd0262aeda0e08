// Entry point, mode choice and the frame loop.
#pragma once

#include <cstddef>

#include "platform/platform.h"

constexpr std::size_t kPathCapacity = 260;
extern char moduleDirectory[kPathCapacity];  // the program's folder, with a trailing separator
extern bool previewMode;

enum class SaverMode { Preview, Show, Configure };

// The mode named by the command line's second character (the first is not looked at):
// p or P preview, s or S show, anything else (also a line shorter than two) configuration.
SaverMode chooseMode(const char* commandLine);
// The preview's host window: the decimal number after the first blank (white space skipped,
// an optional sign, digits up to the first non-digit). No blank, no digits, a negative value
// or one beyond 32 bits gives no window (0).
platform::WindowHandle previewParent(const char* commandLine);
// Copies path up to and including its last separator ('/' or '\') into directory (capacity
// characters with the terminating zero); empty when there is no separator or it does not fit.
void directoryOf(const char* path, char* directory, std::size_t capacity);

// Runs the saver for a command line such as "/s", "/p 4660" or "/c"; returns the exit code.
int saverMain(const char* commandLine);
