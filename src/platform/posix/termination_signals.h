// SIGTERM, SIGINT and SIGHUP as a request to end, for the POSIX backends' message loops and
// their dialog module. Private to src/platform.
#pragma once

namespace platform::posix {

// Turns SIGTERM, SIGINT and SIGHUP into a request to end (installed once, on first use).
void installTerminationHandlers();
// True from the first such signal on: no modal box waits for an answer any more.
bool terminationRequested();
// True once, the first time it is asked after such a signal: the caller posts the quit request.
bool takeTerminationRequest();

}  // namespace platform::posix
