// SIGTERM, SIGINT and SIGHUP ask the saver to end: they become a quit request, so the normal
// teardown restores the display, shows the cursor and releases the window; then the process
// ends by that signal, as whoever sent it expects. The teardown is given a bounded time: an X
// server that does not answer holds the program inside Xlib, where no request is looked at, and
// a host that ends its program expects it to go. Cut short, the display-mode guard still puts
// the desktop's mode back.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/posix/termination_signals.h"

namespace platform::posix {
namespace {

// A teardown takes milliseconds (the frame under way, then the window and the scene); it takes
// longer only when the X server does not answer.
constexpr unsigned kTeardownSeconds = 2;

volatile sig_atomic_t terminationSignal = 0;
bool quitTaken = false;

// Ends the process as the signal's default action does. Called from handlers: only
// async-signal-safe calls.
[[noreturn]] void endBySignal(int number) {
  signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  _exit(128 + number);  // not reached: the default action has ended the process
}

void onTerminationSignal(int number) {
  // Asked a second time: the teardown did not come, so end the way the signal would.
  if (terminationSignal != 0) endBySignal(number);
  terminationSignal = number;
  alarm(kTeardownSeconds);
}

void onTeardownOverdue(int) {
  static const char kSaid[] =
      "vantorel: the teardown did not end in time after the termination signal (the X server "
      "does not answer?): ending without it\n";
  if (write(STDERR_FILENO, kSaid, sizeof kSaid - 1) < 0) {
    // Nobody to tell.
  }
  endBySignal(terminationSignal);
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
  action.sa_handler = onTeardownOverdue;
  sigaction(SIGALRM, &action, nullptr);
}

bool terminationRequested() { return terminationSignal != 0; }

bool takeTerminationRequest() {
  if (terminationSignal == 0 || quitTaken) return false;
  quitTaken = true;
  return true;
}

void endIfTerminated() {
  const int number = terminationSignal;
  if (number == 0) return;
  alarm(0);  // the teardown is over
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  // The leak check runs at exit(), which an end by a signal never reaches.
  __lsan_do_leak_check();
#endif
  endBySignal(number);
}

}  // namespace platform::posix
