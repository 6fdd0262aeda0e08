// Modal dialogs on Win32: the dialog resource of the template's id (compiled into the program
// from the same template, see dialog_resource.cpp) and its item calls.
#include <windows.h>

#include "platform/dialog_template.h"
#include "platform/platform.h"

namespace platform {
namespace {

// The procedure of the dialog now running; a modal dialog runs one at a time.
DialogProcedure running = nullptr;

HWND hwndOf(DialogHandle dialog) { return reinterpret_cast<HWND>(dialog); }

INT_PTR CALLBACK nativeDialogProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that come while no procedure is set get the dialog manager's default handling.
  if (!running) return FALSE;
  const auto dialog = reinterpret_cast<DialogHandle>(hwnd);
  switch (message) {
    case WM_INITDIALOG:
      // TRUE lets the system give the focus to the control named in wParam; FALSE keeps the focus
      // the procedure set itself.
      return running(dialog, kDlgInit, static_cast<std::uintptr_t>(wParam),
                     static_cast<std::intptr_t>(lParam)) ? TRUE : FALSE;
    case WM_COMMAND:
      // wParam goes on unchanged: the item's id in the low word, the notification code in the high
      // one.
      return static_cast<INT_PTR>(running(dialog, kDlgCommand, static_cast<std::uintptr_t>(wParam),
                                          static_cast<std::intptr_t>(lParam)));
    default:
      return FALSE;
  }
}

}  // namespace

std::intptr_t runModalDialog(const DialogTemplate& dialogTemplate, DialogProcedure procedure) {
  if (!procedure) return -1;
  // Kept so that a dialog opened from another's procedure hands the outer one its procedure back.
  DialogProcedure outer = running;
  running = procedure;
  // Blocks, running its own message loop, until endDialog supplies the result; -1 also means the
  // dialog could not be created.
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr),
                                         MAKEINTRESOURCEA(dialogTemplate.resourceId), nullptr,
                                         nativeDialogProcedure, 0);
  running = outer;
  return static_cast<std::intptr_t>(result);
}

void endDialog(DialogHandle dialog, std::intptr_t result) {
  // The dialog goes only after its procedure returns, so code after this call still runs.
  EndDialog(hwndOf(dialog), static_cast<INT_PTR>(result));
}

void setDialogItemInt(DialogHandle dialog, int id, unsigned value) {
  SetDlgItemInt(hwndOf(dialog), id, value, FALSE);
}

unsigned getDialogItemInt(DialogHandle dialog, int id, bool* ok) {
  BOOL translated = FALSE;
  // Read as unsigned: "-5" fails and gives 0, which only ok tells from a typed 0.
  const UINT value = GetDlgItemInt(hwndOf(dialog), id, &translated, FALSE);
  if (ok) *ok = translated != FALSE;
  return translated ? value : 0;
}

void setDialogItemText(DialogHandle dialog, int id, const char* text) {
  SetDlgItemTextA(hwndOf(dialog), id, text ? text : "");
}

int getDialogItemText(DialogHandle dialog, int id, char* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  text[0] = '\0';
  // Cuts to fit: with capacity 4, "12345" gives "123" and returns 3.
  return static_cast<int>(GetDlgItemTextA(hwndOf(dialog), id, text, capacity));
}

}  // namespace platform
