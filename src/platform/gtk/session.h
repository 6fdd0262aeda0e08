// GTK inside the module: started once, only when a display exists, with the loading backend's
// services at hand. Private to src/platform/gtk.
#pragma once

#include "platform/gtk/gtk_module.h"

typedef struct _GtkWidget GtkWidget;

namespace platform::gtk {

// The backend that loaded the module.
const GtkModuleHost& host();

// Keeps the loading backend's services; null when the table is of another build or incomplete.
const GtkModuleServices* attachHost(const GtkModuleHost* host);

// True when GTK is ready to show windows on the display.
bool ensureGtk();

// False when no font at all is visible to the widget (fontconfig finds none): Pango then
// measures any text a million pixels high, and a window holding it outgrows what X can show.
bool fontVisible(GtkWidget* widget);
// A frame that holds control to the size the frame is given, whatever size the control asks
// for: the place for text that has no font to be drawn with.
GtkWidget* heldToItsSize(GtkWidget* control);

MessageBoxResult messageBox(const char* text, const char* caption, MessageBoxButtons buttons,
                            MessageBoxIcon icon);
std::intptr_t runModalDialog(const DialogTemplate& dialogTemplate, DialogProcedure procedure);
void endDialog(DialogHandle dialog, std::intptr_t result);
void setDialogItemText(DialogHandle dialog, int id, const char* text);
int getDialogItemText(DialogHandle dialog, int id, char* text, int capacity);

}  // namespace platform::gtk
