/* The least a GL program can do before its first frame is seen: connect, pick a double-
   buffered visual with a depth buffer, open a 640 x 480 window and wait until it is mapped (as
   the saver does), make a context current, clear and swap. Started by the start-up benchmark
   beside the saver's programs, as their floor. */
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) return 1;
  static const int attributes[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True,
                                    GLX_DEPTH_SIZE, 16, GLX_RED_SIZE, 8, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
  if (!configs || count == 0) return 1;
  XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[0]);
  if (!visual) return 1;
  const Window root = RootWindow(display, visual->screen);
  XSetWindowAttributes windowAttributes = {0};
  windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
  windowAttributes.event_mask = StructureNotifyMask;
  const Window window =
      XCreateWindow(display, root, 0, 0, 640, 480, 0, visual->depth, InputOutput, visual->visual,
                    CWColormap | CWEventMask, &windowAttributes);
  XMapWindow(display, window);
  XEvent event;
  do XWindowEvent(display, window, StructureNotifyMask, &event);
  while (event.type != MapNotify);
  GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, NULL, True);
  if (!context || !glXMakeCurrent(display, window, context)) return 1;
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glXSwapBuffers(display, window);
  return 0;
}
