// Message boxes and dialogs on every POSIX display backend: the text of every box goes to
// standard error, and the box itself is shown by the GTK module, loaded the first time one is
// needed.
#include <string>

#include "platform/common/message_box_rule.h"
#include "platform/posix/display_backend.h"
#include "platform/posix/gtk_loader.h"
#include "platform/posix/termination_signals.h"

namespace platform {
namespace {

// The module, with what the chosen display backend does once GTK has started on its display.
const GtkModuleServices* gtkServices() {
  const posix::DisplayBackend& backend = posix::chosenDisplayBackend();
  return posix::gtkModule(backend.name, backend.claimErrorHandlers);
}

}  // namespace

// Blocks until the user answers. Without a display, inside a screensaver host, or once the
// program has been asked to end by a signal, nobody can answer: the box is not shown (nor GTK
// loaded for it) and a question answers No. The text goes to standard error first, so a run
// whose box nobody sees is never silent.
MessageBoxResult messageBox(const char* text, const char* caption, MessageBoxButtons buttons,
                            MessageBoxIcon icon) {
  if (!common::announceMessageBox(text, caption) || posix::terminationRequested())
    return common::unansweredResult(buttons);
  const GtkModuleServices* gtk = gtkServices();
  return gtk ? gtk->messageBox(text ? text : "", caption ? caption : "", buttons, icon)
             : common::unansweredResult(buttons);
}

// GTK's boxes are modal to the whole program: the dialog takes no input while one is up.
MessageBoxResult dialogMessageBox(DialogHandle, const char* text, const char* caption,
                                  MessageBoxButtons buttons, MessageBoxIcon icon) {
  return messageBox(text, caption, buttons, icon);
}

std::intptr_t runModalDialog(const DialogTemplate& dialogTemplate, DialogProcedure procedure,
                             WindowHandle) {
  const GtkModuleServices* gtk = gtkServices();
  return gtk ? gtk->runModalDialog(dialogTemplate, procedure) : -1;
}

// A handle can only come from a running dialog, so the module is loaded whenever one exists.
void endDialog(DialogHandle dialog, std::intptr_t result) {
  if (const GtkModuleServices* gtk = gtkServices()) gtk->endDialog(dialog, result);
}

void setDialogItemText(DialogHandle dialog, int id, const char* text) {
  if (const GtkModuleServices* gtk = gtkServices()) gtk->setDialogItemText(dialog, id, text);
}

int getDialogItemText(DialogHandle dialog, int id, char* text, int capacity) {
  if (text && capacity > 0) text[0] = '\0';
  const GtkModuleServices* gtk = gtkServices();
  return gtk ? gtk->getDialogItemText(dialog, id, text, capacity) : 0;
}

void setDialogItemInt(DialogHandle dialog, int id, unsigned value) {
  setDialogItemText(dialog, id, std::to_string(value).c_str());
}

// Only an unsigned decimal number that fits 32 bits, with blanks around it at most, counts.
unsigned getDialogItemInt(DialogHandle dialog, int id, bool* ok) {
  if (ok) *ok = false;
  char text[256];
  getDialogItemText(dialog, id, text, sizeof text);
  const char* c = text;
  while (*c == ' ' || *c == '\t') ++c;
  unsigned long long value = 0;
  int digits = 0;
  for (; *c >= '0' && *c <= '9'; ++c, ++digits) {
    value = value * 10 + static_cast<unsigned>(*c - '0');
    if (value > 0xFFFFFFFFull) return 0;
  }
  while (*c == ' ' || *c == '\t') ++c;
  if (digits == 0 || *c != '\0') return 0;
  if (ok) *ok = true;
  return static_cast<unsigned>(value);
}

}  // namespace platform
