// SIGTERM, SIGINT and SIGHUP as a request to end, for the POSIX backends' message loops and
// their dialog module. Private to src/platform.
#pragma once

namespace platform::posix {

// Turns SIGTERM, SIGINT and SIGHUP into a request to end (installed once, on first use); the
// process ends by the signal at most a few seconds later, teardown or not.
void installTerminationHandlers();
// True from the first such signal on: no modal box waits for an answer any more.
bool terminationRequested();
// True once, the first time it is asked after such a signal: the caller posts the quit request.
bool takeTerminationRequest();
// After the teardown: a process that such a signal asked to end ends now, by that signal (its
// parent sees the death it asked for). Returns when none came. Without a call here the process
// still ends by the signal, a bounded time after it came.
void endIfTerminated();

}  // namespace platform::posix
