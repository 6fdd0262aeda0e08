// Starts GTK once for the dialogs and message boxes.
#include "platform/x11/gtk_session.h"

#include <gtk/gtk.h>

#include <clocale>
#include <cstdlib>

namespace platform::x11 {

bool ensureGtk() {
  static int state = 0;  // 0 not tried, 1 ready, -1 unavailable
  if (state == 0) {
    const char* display = std::getenv("DISPLAY");
    // The accessibility bus is not needed for a saver's dialogs.
    setenv("NO_AT_BRIDGE", "1", 0);
    state = (display && *display && gtk_init_check(nullptr, nullptr)) ? 1 : -1;
    // gtk_init takes the locale from the environment; numbers the saver prints and reads
    // (settings fields, overlay) keep the C library's decimal point.
    std::setlocale(LC_NUMERIC, "C");
  }
  return state == 1;
}

}  // namespace platform::x11
