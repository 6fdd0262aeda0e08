// Entry point, mode choice and the frame loop.
#pragma once

#include <cstddef>

constexpr std::size_t kPathCapacity = 260;
extern char moduleDirectory[kPathCapacity];  // the program's folder, with a trailing separator
extern bool previewMode;

// Runs the saver for a command line such as "/s", "/p 4660" or "/c"; returns the exit code.
int saverMain(const char* commandLine);
