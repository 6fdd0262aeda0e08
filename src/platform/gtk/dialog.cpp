// Modal dialogs from a template, built with GTK 3: controls placed in pixels converted from
// dialog units by the dialog font's average character size, tab order = template order.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gtk/session.h"
#include "platform/dialog_template.h"

namespace platform::gtk {
namespace {

constexpr const char* kDialogWidgetName = "vantorel-dialog";
constexpr const char* kControlIdKey = "vantorel-control-id";

struct DialogItem {
  int id;
  ControlKind kind;
  GtkWidget* widget;
};

// One running dialog; its address is the DialogHandle its procedure receives.
struct ModalDialog {
  GtkWidget* window = nullptr;
  std::vector<DialogItem> items;       // template order
  std::vector<GtkWidget*> tabStops;    // template order
  DialogProcedure procedure = nullptr;
  GMainLoop* loop = nullptr;
  bool ended = false;
  std::intptr_t result = 0;
};

// Dialogs that are running; a handle not in this list (one whose dialog has closed) is ignored.
std::vector<ModalDialog*> liveDialogs;

DialogHandle handleOf(ModalDialog* dialog) { return reinterpret_cast<DialogHandle>(dialog); }

ModalDialog* recordOf(DialogHandle handle) {
  for (ModalDialog* dialog : liveDialogs)
    if (handleOf(dialog) == handle) return dialog;
  return nullptr;
}

GtkWidget* itemWidget(DialogHandle handle, int id, ControlKind* kind) {
  ModalDialog* dialog = recordOf(handle);
  if (!dialog) return nullptr;
  for (const DialogItem& item : dialog->items) {
    if (item.id == id) {
      if (kind) *kind = item.kind;
      return item.widget;
    }
  }
  return nullptr;
}

// The font's base units, as Windows measures them: the average width of the 52 Latin letters
// (rounded) and the font's height (ascent + descent), in pixels. False when no font at all is
// visible (fontconfig finds none): Pango then measures text with made-up sizes a million pixels
// high, and the base units are those of the font the template was drawn for, 6 x 13 pixels at
// 8 points, scaled to the font's size.
bool measureBaseUnits(GtkWidget* window, const PangoFontDescription* font, int& width,
                      int& height) {
  PangoContext* context = gtk_widget_get_pango_context(window);
  PangoFont* loaded = pango_context_load_font(context, font);
  if (!loaded) {
    const double points = std::max(1, pango_font_description_get_size(font) / PANGO_SCALE);
    width = std::max(1, static_cast<int>(6 * points / 8 + 0.5));
    height = std::max(1, static_cast<int>(13 * points / 8 + 0.5));
    return false;
  }
  g_object_unref(loaded);
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
  int textWidth = 0, textHeight = 0;
  pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
  g_object_unref(layout);
  PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
  height = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics) +
                        pango_font_metrics_get_descent(metrics));
  pango_font_metrics_unref(metrics);
  width = (textWidth + 26) / 52;
  if (width < 1) width = 1;
  if (height < 1) height = textHeight > 0 ? textHeight : 1;
  return true;
}

// units * base / divisor, rounded to the nearest pixel as MulDiv does.
int toPixels(int units, int base, int divisor) {
  const long long product = static_cast<long long>(units) * base * 2;
  const long long rounded = product >= 0 ? (product + divisor) / (2 * divisor)
                                         : -((-product + divisor) / (2 * divisor));
  return static_cast<int>(rounded);
}

// The dialog's font on every control, and edit fields and buttons as compact as the template's
// sizes need (the theme's minimum sizes are meant for larger layouts).
std::string dialogCss(const DialogTemplate& dialogTemplate) {
  std::string family;
  for (const char* c = dialogTemplate.fontName ? dialogTemplate.fontName : ""; *c; ++c)
    if (*c != '"' && *c != '\\' && *c != '\n') family += *c;
  const std::string scope = std::string("#") + kDialogWidgetName;
  return scope + ", " + scope + " * { font-family: \"" + family + "\", sans-serif; font-size: " +
         std::to_string(dialogTemplate.fontPoints) + "pt; }\n" + scope +
         " entry { min-height: 0; min-width: 0; padding: 0 3px; }\n" + scope +
         " button { min-height: 0; min-width: 0; padding: 0 2px; }\n";
}

void endLoopIfEnded(ModalDialog* dialog) {
  if (dialog->ended && dialog->loop && g_main_loop_is_running(dialog->loop))
    g_main_loop_quit(dialog->loop);
}

void sendCommand(ModalDialog* dialog, int id) {
  dialog->procedure(handleOf(dialog), kDlgCommand, static_cast<std::uintptr_t>(id & 0xFFFF), 0);
  endLoopIfEnded(dialog);
}

void onButtonClicked(GtkButton* button, gpointer data) {
  sendCommand(static_cast<ModalDialog*>(data),
              GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), kControlIdKey)));
}

// The window's close button asks for Cancel; the window stays until the procedure ends it.
gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
  sendCommand(static_cast<ModalDialog*>(data), kIdCancel);
  return TRUE;
}

// The window was destroyed from outside (its X window went away): the dialog is over.
void onDestroy(GtkWidget*, gpointer data) {
  auto* dialog = static_cast<ModalDialog*>(data);
  dialog->window = nullptr;
  dialog->items.clear();
  dialog->tabStops.clear();
  if (!dialog->ended) {
    dialog->ended = true;
    dialog->result = -1;
  }
  endLoopIfEnded(dialog);
}

// Escape is Cancel; Tab and Shift+Tab walk the tab stops in template order. Runs before the
// focused control sees the key.
gboolean onKeyPress(GtkWidget* window, GdkEventKey* event, gpointer data) {
  auto* dialog = static_cast<ModalDialog*>(data);
  if (event->keyval == GDK_KEY_Escape) {
    sendCommand(dialog, kIdCancel);
    return TRUE;
  }
  const bool forward = event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_KP_Tab;
  const bool backward = event->keyval == GDK_KEY_ISO_Left_Tab ||
                        (forward && (event->state & GDK_SHIFT_MASK));
  if ((!forward && !backward) || dialog->tabStops.empty()) return FALSE;
  const auto count = static_cast<int>(dialog->tabStops.size());
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
  int at = -1;
  for (int i = 0; i < count; ++i)
    if (dialog->tabStops[static_cast<std::size_t>(i)] == focus) at = i;
  int next = 0;
  if (at < 0) next = backward ? count - 1 : 0;
  else next = backward ? (at + count - 1) % count : (at + 1) % count;
  gtk_widget_grab_focus(dialog->tabStops[static_cast<std::size_t>(next)]);
  return TRUE;
}

GtkWidget* makeControl(const DialogControl& control, ModalDialog* dialog) {
  const char* text = control.text ? control.text : "";
  switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
      GtkWidget* button = gtk_button_new_with_label(text);
      g_object_set_data(G_OBJECT(button), kControlIdKey, GINT_TO_POINTER(control.id));
      g_signal_connect(button, "clicked", G_CALLBACK(onButtonClicked), dialog);
      return button;
    }
    case ControlKind::StaticRight:
    case ControlKind::StaticLeft: {
      // Static text starts at the control's top and wraps at word ends, line breaks kept.
      GtkWidget* label = gtk_label_new(text);
      const bool right = control.kind == ControlKind::StaticRight;
      gtk_label_set_xalign(GTK_LABEL(label), right ? 1.0f : 0.0f);
      gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
      gtk_label_set_justify(GTK_LABEL(label), right ? GTK_JUSTIFY_RIGHT : GTK_JUSTIFY_LEFT);
      gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
      gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
      return label;
    }
    case ControlKind::GroupBox: {
      GtkWidget* frame = gtk_frame_new(*text ? text : nullptr);
      gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_ETCHED_IN);
      return frame;
    }
    case ControlKind::Edit: {
      GtkWidget* entry = gtk_entry_new();
      gtk_entry_set_text(GTK_ENTRY(entry), text);
      gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);  // the template's width decides
      gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
      return entry;
    }
  }
  return nullptr;
}

}  // namespace

std::intptr_t runModalDialog(const DialogTemplate& dialogTemplate, DialogProcedure procedure) {
  if (!procedure || !ensureGtk()) return -1;

  ModalDialog dialog;
  dialog.procedure = procedure;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  dialog.window = window;
  gtk_widget_set_name(window, kDialogWidgetName);
  gtk_window_set_title(GTK_WINDOW(window),
                       dialogTemplate.caption ? dialogTemplate.caption : "");
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);

  GtkCssProvider* css = gtk_css_provider_new();
  const std::string cssText = dialogCss(dialogTemplate);
  gtk_css_provider_load_from_data(css, cssText.c_str(), -1, nullptr);
  GdkScreen* screen = gtk_widget_get_screen(window);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, dialogTemplate.fontName ? dialogTemplate.fontName
                                                                  : "sans-serif");
  pango_font_description_set_size(font, dialogTemplate.fontPoints * PANGO_SCALE);
  int baseWidth = 0, baseHeight = 0;
  const bool fontFound = measureBaseUnits(window, font, baseWidth, baseHeight);
  pango_font_description_free(font);
  auto px = [&](int units) { return toPixels(units, baseWidth, 4); };
  auto py = [&](int units) { return toPixels(units, baseHeight, 8); };

  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, px(dialogTemplate.width), py(dialogTemplate.height));
  gtk_container_add(GTK_CONTAINER(window), fixed);

  GtkWidget* defaultButton = nullptr;
  for (int i = 0; i < dialogTemplate.controlCount; ++i) {
    const DialogControl& control = dialogTemplate.controls[i];
    GtkWidget* widget = makeControl(control, &dialog);
    if (!widget) continue;
    int x = px(control.x), y = py(control.y);
    int width = px(control.width), height = py(control.height);
    if (control.kind == ControlKind::GroupBox && !(control.text && *control.text)) {
      // A group box's line runs through the middle of its caption's height, with or
      // without a caption.
      y += baseHeight / 2;
      height -= baseHeight / 2;
    }
    GtkWidget* placed = fontFound ? widget : heldToItsSize(widget);
    gtk_widget_set_size_request(placed, std::max(width, 1), std::max(height, 1));
    gtk_fixed_put(GTK_FIXED(fixed), placed, x, y);
    dialog.items.push_back(DialogItem{control.id, control.kind, widget});
    if (control.tabStop) dialog.tabStops.push_back(widget);
    else gtk_widget_set_can_focus(widget, FALSE);
    if (control.kind == ControlKind::DefaultPushButton && !defaultButton) defaultButton = widget;
  }
  if (defaultButton) {
    gtk_widget_set_can_default(defaultButton, TRUE);
    gtk_window_set_default(GTK_WINDOW(window), defaultButton);
  }

  g_signal_connect(window, "delete-event", G_CALLBACK(onDeleteEvent), &dialog);
  g_signal_connect(window, "key-press-event", G_CALLBACK(onKeyPress), &dialog);
  const gulong destroyHandler = g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), &dialog);
  gtk_widget_show_all(fixed);
  gtk_window_move(GTK_WINDOW(window), px(dialogTemplate.x), py(dialogTemplate.y));

  liveDialogs.push_back(&dialog);
  const std::intptr_t focusFirst = procedure(handleOf(&dialog), kDlgInit, 0, 0);
  if (!dialog.ended) {
    if (focusFirst && !dialog.tabStops.empty()) gtk_widget_grab_focus(dialog.tabStops.front());
    gtk_window_present(GTK_WINDOW(window));
    dialog.loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(dialog.loop);
    g_main_loop_unref(dialog.loop);
    dialog.loop = nullptr;
  }
  liveDialogs.erase(std::find(liveDialogs.begin(), liveDialogs.end(), &dialog));

  if (dialog.window) {
    g_signal_handler_disconnect(dialog.window, destroyHandler);
    gtk_widget_destroy(dialog.window);
  }
  gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(css));
  g_object_unref(css);
  // Let the window leave the screen before the caller goes on.
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  return dialog.result;
}

void endDialog(DialogHandle handle, std::intptr_t result) {
  ModalDialog* dialog = recordOf(handle);
  if (!dialog || dialog->ended) return;
  dialog->ended = true;
  dialog->result = result;
  // The loop stops once the procedure has returned; the fields stay readable until then.
}

void setDialogItemText(DialogHandle dialog, int id, const char* text) {
  ControlKind kind = ControlKind::Edit;
  GtkWidget* widget = itemWidget(dialog, id, &kind);
  if (!widget) return;
  if (!text) text = "";
  switch (kind) {
    case ControlKind::Edit: gtk_entry_set_text(GTK_ENTRY(widget), text); break;
    case ControlKind::StaticLeft:
    case ControlKind::StaticRight: gtk_label_set_text(GTK_LABEL(widget), text); break;
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: gtk_button_set_label(GTK_BUTTON(widget), text); break;
    case ControlKind::GroupBox:
      gtk_frame_set_label(GTK_FRAME(widget), *text ? text : nullptr);
      break;
  }
}

int getDialogItemText(DialogHandle dialog, int id, char* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  text[0] = '\0';
  ControlKind kind = ControlKind::Edit;
  GtkWidget* widget = itemWidget(dialog, id, &kind);
  if (!widget) return 0;
  const char* value = nullptr;
  switch (kind) {
    case ControlKind::Edit: value = gtk_entry_get_text(GTK_ENTRY(widget)); break;
    case ControlKind::StaticLeft:
    case ControlKind::StaticRight: value = gtk_label_get_text(GTK_LABEL(widget)); break;
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: value = gtk_button_get_label(GTK_BUTTON(widget)); break;
    case ControlKind::GroupBox: value = gtk_frame_get_label(GTK_FRAME(widget)); break;
  }
  if (!value) return 0;
  const std::size_t length =
      std::min(std::strlen(value), static_cast<std::size_t>(capacity - 1));
  std::memcpy(text, value, length);
  text[length] = '\0';
  return static_cast<int>(length);
}

}  // namespace platform::gtk
