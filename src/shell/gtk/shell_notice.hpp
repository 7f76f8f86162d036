// A notice: a small GTK window of the shell's own, with a text and a row of
// buttons, for what the program must say when no page can (no tray to open
// the panel from). Closing it hides it.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "glib/owning_ptr.hpp"
#include "shell/app.hpp"

namespace qp::shell::gtk {

class ShellNotice {
 public:
  // Main thread. Built hidden; `icon` (may be null) is the window's icon.
  ShellNotice(NoticeSpec spec, GdkPixbuf* icon);
  ~ShellNotice();
  ShellNotice(const ShellNotice&) = delete;
  ShellNotice& operator=(const ShellNotice&) = delete;

  const std::string& id() const { return spec_.id; }
  GtkWindow* window() const { return GTK_WINDOW(window_.get()); }
  // Shows and raises it, its default button focused.
  void show();
  void hide();

 private:
  static void on_clicked(GtkButton* button, gpointer self);

  NoticeSpec spec_;
  glib::GObjectPtr<GtkWidget> window_;
  GtkWidget* default_button_ = nullptr;  // the window's
};

}  // namespace qp::shell::gtk
