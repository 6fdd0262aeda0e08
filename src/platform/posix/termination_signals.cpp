// SIGTERM, SIGINT and SIGHUP ask the saver to end: they become a quit request, so the normal
// teardown restores the display, shows the cursor and releases the window.
#include <signal.h>

#include <initializer_list>

#include "platform/posix/termination_signals.h"

namespace platform::posix {
namespace {

volatile sig_atomic_t terminationSignal = 0;
bool quitTaken = false;

void onTerminationSignal(int number) {
  if (terminationSignal != 0) {
    // Asked a second time: the teardown did not come, so end the way the signal would.
    // The display-mode guard still puts the desktop's mode back.
    signal(number, SIG_DFL);
    raise(number);
    return;
  }
  terminationSignal = number;
}

}  // namespace

void installTerminationHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
}

bool terminationRequested() { return terminationSignal != 0; }

bool takeTerminationRequest() {
  if (terminationSignal == 0 || quitTaken) return false;
  quitTaken = true;
  return true;
}

}  // namespace platform::posix
