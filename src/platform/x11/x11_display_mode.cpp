// Display modes on X11 through RandR: the full-screen show switches the primary output's CRTC
// to a mode of the wanted size, and the desktop's mode comes back on every way out. A guard
// process restores it when this process ends without doing so itself (a crash, SIGKILL).
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <errno.h>
#include <stdio.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_state.h"

namespace platform::x11 {
namespace {

int ignoreXError(Display*, XErrorEvent*) { return 0; }

bool setCrtc(Display* d, const CrtcSetting& setting, RRMode mode) {
  XRRScreenResources* resources = XRRGetScreenResources(d, DefaultRootWindow(d));
  if (!resources) return false;
  const Status status =
      XRRSetCrtcConfig(d, resources, setting.crtc, CurrentTime, setting.x, setting.y, mode,
                       setting.rotation, const_cast<RROutput*>(setting.outputs.data()),
                       static_cast<int>(setting.outputs.size()));
  XRRFreeScreenResources(resources);
  XSync(d, False);
  return status == RRSetConfigSuccess;
}

// The guard: waits until the saver either says it restored the mode (one byte) or ends (end
// of stream), and in the second case puts the desktop's mode back over its own connection.
[[noreturn]] void runGuard(int socket, const std::string& displayName) {
  // Ctrl+C and a terminal hang-up reach the whole process group; the guard must outlive them.
  signal(SIGINT, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Hold none of the saver's descriptors: its X connection must close when the saver ends.
  if (socket > 3) close_range(3, static_cast<unsigned>(socket) - 1, 0);
  close_range(static_cast<unsigned>(socket) + 1, ~0u, 0);

  char byte = 0;
  ssize_t got;
  do {
    got = read(socket, &byte, 1);
  } while (got < 0 && errno == EINTR);
  if (got == 1) _exit(0);

  Display* d = XOpenDisplay(displayName.c_str());
  if (d) {
    XSetErrorHandler(ignoreXError);
    if (setCrtc(d, x11State.desktop, x11State.desktop.mode))
      fprintf(stderr, "vantorel: restored the desktop's display mode\n");
    XCloseDisplay(d);
  }
  _exit(0);
}

void startGuard(Display* d) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
  const std::string displayName = DisplayString(d);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pair[0]);
    runGuard(pair[1], displayName);
  }
  close(pair[1]);
  if (pid < 0) {
    close(pair[0]);
    return;
  }
  x11State.guardPid = pid;
  x11State.guardSocket = pair[0];
}

// Tells the guard that the mode is back (or was never changed) and waits for it to end.
void dismissGuard() {
  if (x11State.guardSocket < 0) return;
  const char done = 'r';
  send(x11State.guardSocket, &done, 1, MSG_NOSIGNAL);
  close(x11State.guardSocket);
  x11State.guardSocket = -1;
  while (waitpid(x11State.guardPid, nullptr, 0) < 0 && errno == EINTR) {
  }
  x11State.guardPid = -1;
}

// X keeps the screen's depth: a request is met when it names that depth or its pixel size.
bool depthOffered(Display* d, int bits) {
  const int depth = DefaultDepth(d, DefaultScreen(d));
  if (bits == depth) return true;
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(d, &count);
  bool offered = false;
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == depth && formats[i].bits_per_pixel == bits) offered = true;
  if (formats) XFree(formats);
  return offered;
}

}  // namespace

bool changeDisplayMode(int width, int height, int bits) {
  Display* d = display();
  if (!d || width <= 0 || height <= 0 || !depthOffered(d, bits)) return false;
  int eventBase = 0, errorBase = 0;
  if (!XRRQueryExtension(d, &eventBase, &errorBase)) {
    return DisplayWidth(d, DefaultScreen(d)) == width &&
           DisplayHeight(d, DefaultScreen(d)) == height;
  }
  const Window root = DefaultRootWindow(d);
  XRRScreenResources* resources = XRRGetScreenResources(d, root);
  if (!resources) return false;

  // The output to switch: the primary one, or else the first with a CRTC.
  const RROutput primary = XRRGetOutputPrimary(d, root);
  XRROutputInfo* output = nullptr;
  for (int o = 0; o < resources->noutput && !output; ++o) {
    if (primary && resources->outputs[o] != primary) continue;
    XRROutputInfo* info = XRRGetOutputInfo(d, resources, resources->outputs[o]);
    if (info && info->crtc != 0) output = info;
    else if (info) XRRFreeOutputInfo(info);
  }
  XRRCrtcInfo* crtc = output ? XRRGetCrtcInfo(d, resources, output->crtc) : nullptr;

  bool done = false;
  if (crtc && static_cast<int>(crtc->width) == width && static_cast<int>(crtc->height) == height) {
    done = true;  // already showing that size: nothing to change, nothing to restore
  } else if (crtc) {
    RRMode wanted = 0;
    for (int m = 0; m < output->nmode && !wanted; ++m)
      for (int r = 0; r < resources->nmode; ++r) {
        const XRRModeInfo& mode = resources->modes[r];
        if (mode.id == output->modes[m] && static_cast<int>(mode.width) == width &&
            static_cast<int>(mode.height) == height) {
          wanted = mode.id;
          break;
        }
      }
    if (wanted) {
      CrtcSetting current;
      current.crtc = output->crtc;
      current.mode = crtc->mode;
      current.rotation = crtc->rotation;
      current.x = crtc->x;
      current.y = crtc->y;
      current.outputs.assign(crtc->outputs, crtc->outputs + crtc->noutput);
      if (!x11State.modeChanged) {
        x11State.desktop = current;
        startGuard(d);
      }
      beginErrorTrap();
      const bool set = setCrtc(d, current, wanted);
      done = endErrorTrap() && set;
      if (done) x11State.modeChanged = true;
      else if (!x11State.modeChanged) dismissGuard();
    }
  }
  if (crtc) XRRFreeCrtcInfo(crtc);
  if (output) XRRFreeOutputInfo(output);
  XRRFreeScreenResources(resources);
  return done;
}

bool displayModesFixed() { return false; }

void restoreDisplayMode() {
  if (!x11State.modeChanged) return;
  Display* d = display();
  if (d) {
    beginErrorTrap();
    setCrtc(d, x11State.desktop, x11State.desktop.mode);
    endErrorTrap();
  }
  x11State.modeChanged = false;
  dismissGuard();
}

}  // namespace platform::x11
