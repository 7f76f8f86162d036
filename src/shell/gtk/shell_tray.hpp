// The tray icon: a GtkStatusIcon (it reports clicks and its own rectangle,
// which an indicator cannot) and a GtkMenu that opens on the right click.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>

#include "glib/owning_ptr.hpp"
#include "shell/app.hpp"

namespace qp::shell::gtk {

class TrayTemplate;

class ShellTray {
 public:
  // Main thread.
  static ShellResult<std::unique_ptr<ShellTray>> create(TraySpec spec);
  ~ShellTray();
  ShellTray(const ShellTray&) = delete;
  ShellTray& operator=(const ShellTray&) = delete;

  GtkStatusIcon* status_icon() const { return icon_.get(); }
  GtkMenu* menu() const { return GTK_MENU(menu_.get()); }

  // Until the icon's first event, stores in `positioner` the rectangle the
  // tray shows the icon in, as an event would: the panel opened before any
  // click (QP_OPEN_PANEL) then opens under the icon as well. Read when asked
  // rather than once on embedding: a tray lays itself out after taking the
  // icon (trayer moves its window as it grows) without telling the icon.
  // Main thread.
  void report_place_before_events(TrayRectSlot& positioner) const;

 private:
  explicit ShellTray(TraySpec spec);
  glib::GObjectPtr<GtkWidget> build_menu();
  void deliver(const TrayEvent& event);
  void deliver(const MenuEvent& event);
  TrayEvent event_at(TrayEvent::Kind kind, double pointer_x, double pointer_y) const;
  // The icon's place and size in physical pixels, while a tray shows it.
  struct Geometry {
    PhysicalPosition position;
    PhysicalSize size;
  };
  std::optional<Geometry> geometry() const;
  void popup(const GdkEvent* trigger);
  void report_embedding(bool embedded);

  static gboolean on_button_press(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static gboolean on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static void on_activate(GtkStatusIcon*, gpointer self);
  static void on_popup_menu(GtkStatusIcon*, guint button, guint time, gpointer self);
  static gboolean on_query_tooltip(GtkStatusIcon*, gint x, gint y, gboolean keyboard, GtkTooltip*,
                                   gpointer self);
  static void on_item_activate(GtkMenuItem* item, gpointer self);
  static void on_embedded_changed(GtkStatusIcon*, GParamSpec*, gpointer self);
  static gboolean on_embed_wait_over(gpointer self);

  TraySpec spec_;
  glib::GObjectPtr<GtkStatusIcon> icon_;
  glib::GObjectPtr<GtkWidget> menu_;
  // Recolours a template image for the tray; released before the icon.
  std::unique_ptr<TrayTemplate> template_;
  guint embed_wait_source_ = 0;
  bool reported_embedded_ = false;
  bool delivered_event_ = false;
};

// Copies an RGBA image into a new pixbuf; nothing when its bytes do not match its size.
glib::GObjectPtr<GdkPixbuf> pixbuf_from_rgba(const RgbaImage& image);
// Decodes PNG (or any format gdk-pixbuf reads) bytes into 8-bit RGBA.
ShellResult<RgbaImage> decode_image(std::span<const std::uint8_t> bytes);

}  // namespace qp::shell::gtk
