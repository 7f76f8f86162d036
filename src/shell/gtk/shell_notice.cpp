/*
 * Builds a small window once from its spec, then only shows and hides it until the notice is
 * destroyed. Each button carries its own id, and one shared click handler reads that id back and
 * passes it to the spec's callback. The first button is the default one.
 */
#include "shell/gtk/shell_notice.hpp"

#include <exception>
#include <string>

#include "shell/call_handler.hpp"
#include "shell/gtk/gobject_util.hpp"
#include "shell/gtk/log_line.hpp"

namespace qp::shell::gtk {

namespace {

constexpr const char* kButtonIdKey = "qp-notice-button-id";
constexpr int kTextWidthChars = 52;
constexpr guint kSpacing = 12;

}  // namespace

ShellNotice::ShellNotice(NoticeSpec spec, GdkPixbuf* icon) : spec_(std::move(spec)) {
  // GTK keeps the toplevel; this reference keeps it for the notice as well.
  window_ = glib::GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  auto* window = as<GtkWindow>(window_.get());
  gtk_window_set_title(window, spec_.title.c_str());
  gtk_window_set_role(window, spec_.id.c_str());
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (icon != nullptr) gtk_window_set_icon(window, icon);
  // Closing hides: the program keeps running, and the notice can come back.
  connect(window, "delete-event", &gtk_widget_hide_on_delete, nullptr);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, static_cast<gint>(kSpacing * 2));
  gtk_container_set_border_width(as<GtkContainer>(column), kSpacing * 2);
  GtkWidget* text = gtk_label_new(spec_.text.c_str());
  auto* label = as<GtkLabel>(text);
  gtk_label_set_line_wrap(label, TRUE);
  // Maximum and minimum are both 52 characters, so the text wraps at a steady width whatever its
  // length.
  gtk_label_set_max_width_chars(label, kTextWidthChars);
  gtk_label_set_width_chars(label, kTextWidthChars);
  gtk_label_set_xalign(label, 0);
  gtk_box_pack_start(as<GtkBox>(column), text, TRUE, TRUE, 0);

  GtkWidget* row = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
  gtk_button_box_set_layout(as<GtkButtonBox>(row), GTK_BUTTONBOX_END);
  gtk_box_set_spacing(as<GtkBox>(row), static_cast<gint>(kSpacing / 2));
  for (const auto& entry : spec_.buttons) {
    GtkWidget* button = gtk_button_new_with_label(entry.text.c_str());
    // The button owns this copy of the id, and GLib frees it with g_free when the button goes
    // away.
    g_object_set_data_full(G_OBJECT(button), kButtonIdKey, g_strdup(entry.id.c_str()), g_free);
    connect(button, "clicked", &on_clicked, this);
    gtk_container_add(as<GtkContainer>(row), button);
    // Only the first button passes here. With no buttons the pointer stays null, and show() sets
    // no focus.
    if (default_button_ == nullptr) {
      gtk_widget_set_can_default(button, TRUE);
      default_button_ = button;
    }
  }
  gtk_box_pack_end(as<GtkBox>(column), row, FALSE, FALSE, 0);
  gtk_container_add(as<GtkContainer>(window), column);
  // Shows the contents but not the window itself, which stays hidden until show().
  gtk_widget_show_all(column);
  // GTK accepts a default widget only if it can be one, hence the flag set in the loop.
  if (default_button_ != nullptr) gtk_window_set_default(window, default_button_);
}

ShellNotice::~ShellNotice() {
  if (window_) {
    g_signal_handlers_disconnect_matched(window_.get(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                         this);
    // GTK holds its own reference to a toplevel, so dropping ours would not close the window.
    gtk_widget_destroy(window_.get());
  }
}

void ShellNotice::show() {
  // Done on each show, because the focus may have moved before the notice was hidden.
  if (default_button_ != nullptr) gtk_widget_grab_focus(default_button_);
  gtk_window_present(window());
}

void ShellNotice::hide() { gtk_widget_hide(window_.get()); }

void ShellNotice::on_clicked(GtkButton* button, gpointer data) {
  auto* self = static_cast<ShellNotice*>(data);
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(button), kButtonIdKey));
  if (id == nullptr || !self->spec_.on_button) return;
  // The handler may close this very notice; it runs on a copy of the id.
  const std::string chosen = id;
  call_handler("notice button", [&] { self->spec_.on_button(chosen); });
}

}  // namespace qp::shell::gtk
