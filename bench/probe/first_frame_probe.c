/* Preloaded into a saver program by the start-up benchmark and the first-frame tests: at the
   program's first buffer swap (GLX on X11, EGL on Wayland) it writes the monotonic time, in nanoseconds, to the file named
   by VANTOREL_FIRST_FRAME_FILE and ends the process, so nothing after the first frame is
   timed. With VANTOREL_FIRST_FRAME_PIXELS set it first writes the frame's pixels there, as a
   binary PPM (top row first), read from the back buffer the swap is about to show. With
   VANTOREL_FIXED_TIME set, time() answers that many seconds, so the scene, which is seeded
   with the time, is the same on every start. */
#define _GNU_SOURCE
#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

time_t time(time_t* out) {
  const char* fixed = getenv("VANTOREL_FIXED_TIME");
  time_t now = 0;
  if (fixed) {
    now = (time_t)strtoll(fixed, NULL, 10);
  } else {
    struct timespec clock;
    clock_gettime(CLOCK_REALTIME, &clock);
    now = clock.tv_sec;
  }
  if (out) *out = now;
  return now;
}

static void writePixels(const char* path) {
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const int width = viewport[2], height = viewport[3];
  unsigned char* pixels = malloc((size_t)width * (size_t)height * 3);
  FILE* out = fopen(path, "wb");
  if (pixels && out && width > 0 && height > 0) {
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(viewport[0], viewport[1], width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (int row = height - 1; row >= 0; --row)
      fwrite(pixels + (size_t)row * (size_t)width * 3, 3, (size_t)width, out);
  }
  if (out) fclose(out);
  free(pixels);
}

/* Writes the time of the first frame and ends the process. */
static void endAtFirstFrame(void) {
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

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  void (*realSwap)(Display*, GLXDrawable) =
      (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
  const char* pixelsPath = getenv("VANTOREL_FIRST_FRAME_PIXELS");
  if (pixelsPath) writePixels(pixelsPath);
  if (realSwap) realSwap(display, drawable);
  XSync(display, False); /* the frame has reached the X server */
  endAtFirstFrame();
}

EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
  EGLBoolean (*realSwap)(EGLDisplay, EGLSurface) =
      (EGLBoolean(*)(EGLDisplay, EGLSurface))dlsym(RTLD_NEXT, "eglSwapBuffers");
  const char* pixelsPath = getenv("VANTOREL_FIRST_FRAME_PIXELS");
  if (pixelsPath) writePixels(pixelsPath);
  if (realSwap) realSwap(display, surface);
  endAtFirstFrame();
  return EGL_TRUE;
}
