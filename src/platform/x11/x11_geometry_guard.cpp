// Why this file exists: Mesa's software renderer sizes a window's buffers from XGetGeometry's
// answer at the start of every frame without checking that the call succeeded. A host that
// destroys its window while we draw (the xscreensaver daemon does so as it ends us) takes our
// child window with it, and the renderer would then size its buffers from whatever its stack
// holds: gigabytes to allocate and clear, seconds before the program can end.
//
// So the program replaces XGetGeometry for the whole process: a failed call answers a 0 x 0
// window at 0, 0, and a good one is libX11's own answer. The executable exports the name (libX11
// has the same one), so the driver calls this one. The build links this file into every program
// that links the X11 backend, whether or not any of the program's own code calls XGetGeometry.
#include <X11/Xlib.h>
#include <dlfcn.h>

extern "C" Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y,
                               unsigned* width, unsigned* height, unsigned* border,
                               unsigned* depth) {
  using Real = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*,
                          unsigned*, unsigned*);
  // Not in the backend's record: the driver may call this on any thread, and before the
  // record is constructed or after it is destroyed; a function-local static is set up once,
  // thread-safely, on first use.
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XGetGeometry"));
  *root = 0;
  *x = *y = 0;
  *width = *height = *border = *depth = 0;
  return real ? real(display, drawable, root, x, y, width, height, border, depth) : 0;
}
