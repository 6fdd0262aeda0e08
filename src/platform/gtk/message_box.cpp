// Message boxes as modal GTK boxes with the theme's icons.
#include <gtk/gtk.h>

#include "platform/gtk/session.h"

namespace platform::gtk {
namespace {

// Characters a line of a box's text holds at most before it wraps.
constexpr int kWrapWidthChars = 60;

// The place a box's text and button captions keep when no font is there to draw them.
constexpr int kUnreadableTextWidth = 300;
constexpr int kUnreadableTextHeight = 60;

// The theme's standard icon for each kind of box.
const char* iconNameOf(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::Stop: return "dialog-error";
    case MessageBoxIcon::Information: return "dialog-information";
    case MessageBoxIcon::Exclamation: break;
  }
  return "dialog-warning";
}

}  // namespace

// Blocks until the user answers; without a display nobody can, and a question answers No.
// The backend has already written the text to standard error, made sure text and caption are
// not null, and answered for itself once the program has been asked to end.
MessageBoxResult messageBox(const char* text, const char* caption, MessageBoxButtons buttons,
                            MessageBoxIcon icon) {
  const bool question = buttons == MessageBoxButtons::YesNo;
  if (!ensureGtk()) return question ? MessageBoxResult::No : MessageBoxResult::Ok;

  GtkWidget* box = question ? gtk_dialog_new_with_buttons(caption, nullptr, GTK_DIALOG_MODAL,
                                                           "_Yes", GTK_RESPONSE_YES, "_No",
                                                           GTK_RESPONSE_NO, nullptr)
                            : gtk_dialog_new_with_buttons(caption, nullptr, GTK_DIALOG_MODAL,
                                                          "OK", GTK_RESPONSE_OK, nullptr);
  const char* iconName = iconNameOf(icon);
  gtk_window_set_icon_name(GTK_WINDOW(box), iconName);
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(box), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  gtk_container_set_border_width(GTK_CONTAINER(row), 16);
  gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_icon_name(iconName, GTK_ICON_SIZE_DIALOG),
                     FALSE, FALSE, 0);
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  // A long text (one naming files by their full paths) wraps rather than widen the box past
  // the screen's edge, where its button would be out of reach.
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(label), kWrapWidthChars);
  if (!fontVisible(box)) {
    // Text can't be drawn without a font; the box keeps a size X can show.
    label = heldToItsSize(label);
    gtk_widget_set_size_request(label, kUnreadableTextWidth, kUnreadableTextHeight);
    for (const gint response : {GTK_RESPONSE_OK, GTK_RESPONSE_YES, GTK_RESPONSE_NO}) {
      GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), response);
      GtkWidget* buttonText = button ? gtk_bin_get_child(GTK_BIN(button)) : nullptr;
      if (!buttonText) continue;
      g_object_ref(buttonText);
      gtk_container_remove(GTK_CONTAINER(button), buttonText);
      GtkWidget* held = heldToItsSize(buttonText);
      g_object_unref(buttonText);
      gtk_widget_set_size_request(held, kUnreadableTextWidth / 6, kUnreadableTextHeight / 4);
      gtk_container_add(GTK_CONTAINER(button), held);
    }
  }
  gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(box))), row, TRUE, TRUE, 0);
  gtk_widget_show_all(row);

  // As on the system the saver comes from, the first button is the default one (Return).
  const gint first = question ? GTK_RESPONSE_YES : GTK_RESPONSE_OK;
  gtk_dialog_set_default_response(GTK_DIALOG(box), first);
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), first));
  const gint response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  // Let the box leave the screen before the caller goes on (it may open a window next).
  while (gtk_events_pending()) gtk_main_iteration();
  gdk_display_flush(gdk_display_get_default());

  if (!question) return MessageBoxResult::Ok;
  // Closing the box from its title bar (or Escape) is taken as No.
  return response == GTK_RESPONSE_YES ? MessageBoxResult::Yes : MessageBoxResult::No;
}

}  // namespace platform::gtk
