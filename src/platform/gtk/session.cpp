// Starts GTK once for the dialogs and message boxes, and hands the module's services to the
// backend that loads it.
#include "platform/gtk/session.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>

namespace platform::gtk {
namespace {

GtkModuleHost hostServices{};

// After SIGTERM, SIGINT or SIGHUP no box or dialog waits for a user: each open window is
// closed as if from its title bar, and its caller goes on to the normal teardown.
gboolean closeWindowsOnTermination(gpointer) {
  if (hostServices.terminationRequested()) {
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
      if (gtk_widget_get_visible(GTK_WIDGET(w->data))) gtk_window_close(GTK_WINDOW(w->data));
    g_list_free(windows);
  }
  return G_SOURCE_CONTINUE;
}

constexpr GtkModuleServices kServices = {
    kGtkModuleVersion, ensureGtk,         messageBox,       runModalDialog,
    endDialog,         setDialogItemText, getDialogItemText,
};

}  // namespace

const GtkModuleHost& host() { return hostServices; }

const GtkModuleServices* attachHost(const GtkModuleHost* host) {
  if (!host || host->version != kGtkModuleVersion || !host->displaySystem ||
      !host->claimErrorHandlers ||
      !host->installTerminationHandlers || !host->terminationRequested)
    return nullptr;
  hostServices = *host;
  return &kServices;
}

bool ensureGtk() {
  static int state = 0;  // 0 not tried, 1 ready, -1 unavailable
  if (state == 0) {
    // GTK goes to the display system the program runs on, and only when it names a display.
    const bool wayland = std::strcmp(hostServices.displaySystem, "wayland") == 0;
    const char* display = std::getenv(wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
    gdk_set_allowed_backends(wayland ? "wayland" : "x11");
    // The accessibility bus is not needed for a saver's dialogs.
    setenv("NO_AT_BRIDGE", "1", 0);
    // GTK would otherwise switch the whole process to the user's locale, and the C library's
    // number formatting and parsing (sprintf, atof) must stay in the "C" locale.
    gtk_disable_setlocale();
    state = (display && *display && gtk_init_check(nullptr, nullptr)) ? 1 : -1;
    if (state == 1) {
      hostServices.claimErrorHandlers();
      hostServices.installTerminationHandlers();
      g_timeout_add(100, closeWindowsOnTermination, nullptr);
    }
  }
  return state == 1;
}

bool fontVisible(GtkWidget* widget) {
  PangoContext* context = gtk_widget_get_pango_context(widget);
  PangoFont* font = pango_context_load_font(context, pango_context_get_font_description(context));
  if (!font) return false;
  g_object_unref(font);
  return true;
}

GtkWidget* heldToItsSize(GtkWidget* control) {
  GtkWidget* frame = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(frame), GTK_POLICY_EXTERNAL,
                                 GTK_POLICY_EXTERNAL);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(frame), GTK_SHADOW_NONE);
  gtk_container_add(GTK_CONTAINER(frame), control);
  return frame;
}

}  // namespace platform::gtk

// The module's one exported symbol: keeps the loading backend's services for later calls and
// hands back the module's own.
extern "C" __attribute__((visibility("default"))) const GtkModuleServices* vantorelGtkModule(
    const GtkModuleHost* host) {
  return platform::gtk::attachHost(host);
}
