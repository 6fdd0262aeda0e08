// The loader of the GTK dialog module (gtk/gtk_module.h). Private to src/platform.
#pragma once

#include "platform/gtk/gtk_module.h"

namespace platform::posix {

// The module's services, loaded from beside the program the first time this is called and kept
// for the life of the process; null (and the reason on standard error, once) when it cannot be
// loaded. displaySystem names the display system GTK is to use ("x11", "wayland"), and
// claimErrorHandlers is what the display backend does once GTK has started on its display; the
// first call's are the ones kept.
const GtkModuleServices* gtkModule(const char* displaySystem, void (*claimErrorHandlers)());

}  // namespace platform::posix
