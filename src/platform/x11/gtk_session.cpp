// Starts GTK once for the dialogs and message boxes.
#include "platform/x11/gtk_session.h"

#include <gtk/gtk.h>

#include <cstdlib>

#include "platform/x11/x11_display.h"

namespace platform::x11 {
namespace {

// After SIGTERM, SIGINT or SIGHUP no box or dialog waits for a user: each open window is
// closed as if from its title bar, and its caller goes on to the normal teardown.
gboolean closeWindowsOnTermination(gpointer) {
  if (terminationRequested()) {
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
      if (gtk_widget_get_visible(GTK_WIDGET(w->data))) gtk_window_close(GTK_WINDOW(w->data));
    g_list_free(windows);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

bool ensureGtk() {
  static int state = 0;  // 0 not tried, 1 ready, -1 unavailable
  if (state == 0) {
    const char* display = std::getenv("DISPLAY");
    // The accessibility bus is not needed for a saver's dialogs.
    setenv("NO_AT_BRIDGE", "1", 0);
    // GTK would otherwise switch the whole process to the user's locale, and the C library's
    // number formatting and parsing (sprintf, atof) must stay in the "C" locale.
    gtk_disable_setlocale();
    state = (display && *display && gtk_init_check(nullptr, nullptr)) ? 1 : -1;
    if (state == 1) {
      claimErrorHandlers();
      installTerminationHandlers();
      g_timeout_add(100, closeWindowsOnTermination, nullptr);
    }
  }
  return state == 1;
}

}  // namespace platform::x11
