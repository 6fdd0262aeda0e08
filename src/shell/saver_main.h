// Entry point and mode choice; the frame loop is in frame_loop.cpp.
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "shell/launch.h"

constexpr std::size_t kPathCapacity = platform::kPathCapacity;

// Copies path up to and including its last separator ('/' or '\') into directory (capacity
// characters with the terminating zero); empty when there is no separator or it does not fit.
void directoryOf(const char* path, char* directory, std::size_t capacity);
// The running program's folder with a trailing separator, as directoryOf gives it; empty when
// the platform can't name the program. The textured build reads its images from there.
void moduleDirectory(char* directory, std::size_t capacity);

// Runs the saver for a command line such as "/s", "/p 4660" or "/c"; returns the exit code.
int saverMain(const char* commandLine);
// Runs the saver as a launch value says (see launch.h); returns the exit code.
int saverMain(const Launch& launchValue);
