/* Preloaded into a saver program by the start-up benchmark: at the program's first buffer
   swap it writes the monotonic time, in nanoseconds, to the file named by
   VANTOREL_FIRST_FRAME_FILE and ends the process, so nothing after the first frame is timed. */
#define _GNU_SOURCE
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  void (*realSwap)(Display*, GLXDrawable) =
      (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
  if (realSwap) realSwap(display, drawable);
  XSync(display, False); /* the frame has reached the X server */
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const char* path = getenv("VANTOREL_FIRST_FRAME_FILE");
  FILE* out = path ? fopen(path, "w") : NULL;
  if (out) {
    fprintf(out, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    fclose(out);
  }
  _exit(0);
}
