// Message boxes and modal dialogs on Win32: the dialog resource of the template's id (compiled
// into the program from the same template, see resources/dialog_resource.cpp) and its item calls.
#include <windows.h>

#include <cstring>

#include "platform/common/message_box_rule.h"
#include "platform/dialog_template.h"
#include "platform/platform.h"
#include "platform/win32/win32_state.h"

namespace platform {
namespace {

using win32::win32State;

HWND hwndOf(DialogHandle dialog) { return reinterpret_cast<HWND>(dialog); }

// A right-aligned label drawn flush with its right edge loses its last column where the
// font's ink reaches a pixel past the width GDI measures for the text (Wine's stand-in for
// "MS Sans Serif" does so in "Screen width"). Such a one-line label is drawn left-aligned in
// a box that ends where the label did and starts just before the text, with a pixel to spare.
BOOL CALLBACK keepRightAlignedTextWhole(HWND control, LPARAM) {
  char className[16] = {};
  GetClassNameA(control, className, sizeof className);
  const LONG_PTR style = GetWindowLongPtrA(control, GWL_STYLE);
  if (lstrcmpiA(className, "Static") != 0 || (style & SS_TYPEMASK) != SS_RIGHT) return TRUE;
  char text[256] = {};
  const int length = GetWindowTextA(control, text, sizeof text);
  if (length <= 0 || std::strchr(text, '\n')) return TRUE;
  SIZE extent = {};
  const HDC dc = GetDC(control);
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  const BOOL measured = GetTextExtentPoint32A(dc, text, length, &extent);
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  RECT box = {};
  GetWindowRect(control, &box);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&box), 2);
  const LONG width = extent.cx + 1;
  if (!measured || width > box.right - box.left) return TRUE;
  SetWindowLongPtrA(control, GWL_STYLE, (style & ~static_cast<LONG_PTR>(SS_TYPEMASK)) | SS_LEFT);
  SetWindowPos(control, nullptr, box.right - width, box.top, width, box.bottom - box.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

INT_PTR CALLBACK nativeDialogProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const DialogProcedure running = win32State.runningDialog;
  if (!running) return FALSE;
  const auto dialog = reinterpret_cast<DialogHandle>(hwnd);
  switch (message) {
    case WM_INITDIALOG:
      EnumChildWindows(hwnd, keepRightAlignedTextWhole, 0);
      return running(dialog, kDlgInit, static_cast<std::uintptr_t>(wParam),
                     static_cast<std::intptr_t>(lParam)) ? TRUE : FALSE;
    case WM_COMMAND:
      return static_cast<INT_PTR>(running(dialog, kDlgCommand, static_cast<std::uintptr_t>(wParam),
                                          static_cast<std::intptr_t>(lParam)));
    default:
      return FALSE;
  }
}

}  // namespace

std::intptr_t runModalDialog(const DialogTemplate& dialogTemplate, DialogProcedure procedure,
                             WindowHandle owner) {
  if (!procedure) return -1;
  DialogProcedure outer = win32State.runningDialog;
  win32State.runningDialog = procedure;
  // The system refuses a dialog whose owner is no window: a stale handle shows it unowned.
  HWND ownerWindow = reinterpret_cast<HWND>(owner);
  if (ownerWindow && !IsWindow(ownerWindow)) ownerWindow = nullptr;
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr),
                                         MAKEINTRESOURCEA(dialogTemplate.resourceId), ownerWindow,
                                         nativeDialogProcedure, 0);
  win32State.runningDialog = outer;
  return static_cast<std::intptr_t>(result);
}

void endDialog(DialogHandle dialog, std::intptr_t result) {
  EndDialog(hwndOf(dialog), static_cast<INT_PTR>(result));
}

void setDialogItemInt(DialogHandle dialog, int id, unsigned value) {
  SetDlgItemInt(hwndOf(dialog), id, value, FALSE);
}

unsigned getDialogItemInt(DialogHandle dialog, int id, bool* ok) {
  BOOL translated = FALSE;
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
  return static_cast<int>(GetDlgItemTextA(hwndOf(dialog), id, text, capacity));
}

// The user's own number format, as Control Panel's Region settings give it.
char decimalSeparator() {
  char separator[8] = {};
  const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator,
                                    sizeof separator);
  return length == 2 ? separator[0] : '.';  // one character and its terminating zero
}

namespace {

// A box owned by owner (none: a box of its own).
MessageBoxResult ownedMessageBox(HWND owner, const char* text, const char* caption,
                                 MessageBoxButtons buttons, MessageBoxIcon icon) {
  if (!text) text = "";
  if (!caption) caption = "";
  if (!common::announceMessageBox(text, caption)) return common::unansweredResult(buttons);
  UINT type = buttons == MessageBoxButtons::YesNo ? MB_YESNO : MB_OK;
  switch (icon) {
    case MessageBoxIcon::Exclamation: type |= MB_ICONEXCLAMATION; break;
    case MessageBoxIcon::Stop: type |= MB_ICONSTOP; break;
    case MessageBoxIcon::Information: type |= MB_ICONINFORMATION; break;
  }
  switch (MessageBoxA(owner, text, caption, type)) {
    case IDYES: return MessageBoxResult::Yes;
    case IDNO: return MessageBoxResult::No;
    default: return common::unansweredResult(buttons);
  }
}

}  // namespace

MessageBoxResult messageBox(const char* text, const char* caption, MessageBoxButtons buttons,
                            MessageBoxIcon icon) {
  return ownedMessageBox(nullptr, text, caption, buttons, icon);
}

// Owned by the dialog, the box disables it while it is up and gives it back the activation.
MessageBoxResult dialogMessageBox(DialogHandle dialog, const char* text, const char* caption,
                                  MessageBoxButtons buttons, MessageBoxIcon icon) {
  return ownedMessageBox(reinterpret_cast<HWND>(dialog), text, caption, buttons, icon);
}

}  // namespace platform
