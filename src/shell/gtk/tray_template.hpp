// Draws a template tray image in the tray's foreground colour: the colour a
// tray publishes for its icons (_NET_SYSTEM_TRAY_COLORS on the owner of its
// selection), or else the theme's foreground, unless that is too faint
// against the tray's background as it shows behind the icon.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>

#include "shell/template_image.hpp"
#include "shell/types.hpp"

namespace qp::shell::gtk {

class TrayTemplate {
 public:
  // Sets the icon's image and follows the tray from then on; main thread.
  static std::unique_ptr<TrayTemplate> attach(GtkStatusIcon* icon, RgbaImage glyph);
  ~TrayTemplate();
  TrayTemplate(const TrayTemplate&) = delete;
  TrayTemplate& operator=(const TrayTemplate&) = delete;

 private:
  TrayTemplate(GtkStatusIcon* icon, RgbaImage glyph);
  void follow_plug();
  void forget_plug();
  void update(std::optional<Rgb> background);
  std::optional<Rgb> background_behind_icon() const;

  static void on_embedded_changed(GtkStatusIcon*, GParamSpec*, gpointer self);
  static gboolean on_plug_drawn(GtkWidget*, cairo_t*, gpointer self);
  static gboolean on_drawn_idle(gpointer self);

  GtkStatusIcon* icon_;  // the tray's, which outlives this
  RgbaImage glyph_;
  Rgb colour_{};
  GtkWidget* plug_ = nullptr;  // weak: cleared when GTK finalizes it
  guint idle_source_ = 0;
};

// The foreground colour that the tray owning the selection of `screen`
// publishes, or nothing.
std::optional<Rgb> published_tray_foreground(GdkScreen* screen);

}  // namespace qp::shell::gtk
