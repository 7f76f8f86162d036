// Draws a template tray image in the tray's foreground colour: the colour a
// tray publishes for its icons (_NET_SYSTEM_TRAY_COLORS on the owner of its
// selection), or else the theme's foreground, unless that is too faint
// against the tray's background as it shows behind the icon.
#pragma once

#include <gtk/gtk.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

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

// The sizes in which StatusNotifierItem hosts draw icons.
inline constexpr std::array<int, 5> kItemPixmapSizes{16, 22, 24, 32, 48};

// A template glyph as a StatusNotifierItem's images, one per size in
// kItemPixmapSizes: the host's background is unknown, so the glyph is drawn in
// the theme's foreground on a one-pixel ring of black or white, whichever
// stands out more from that colour.
std::vector<RgbaImage> item_pixmaps(const RgbaImage& glyph);

// The theme's foreground for a window's text, or that of `widget` when given.
Rgb theme_foreground(GtkWidget* widget);

// The foreground colour that the tray owning the selection of `screen`
// publishes, or nothing.
std::optional<Rgb> published_tray_foreground(GdkScreen* screen);

}  // namespace qp::shell::gtk
