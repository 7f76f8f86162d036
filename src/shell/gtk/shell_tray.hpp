// The tray icon in two forms, of which the program's choice shows one: a
// GtkStatusIcon for XEmbed trays (it reports clicks and its own rectangle) and
// a StatusNotifierItem for hosts on the session bus (they report the click's
// point); a GtkMenu opens on the XEmbed icon's right click and where a host
// asks the item for its menu without drawing it.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>

#include "glib/owning_ptr.hpp"
#include "shell/app.hpp"
#include "shell/status_notifier/status_notifier_item.hpp"

namespace qp::shell::gtk {

class TrayTemplate;

class ShellTray {
 public:
  // Main thread.
  static ShellResult<std::unique_ptr<ShellTray>> create(TraySpec spec);
  ~ShellTray();
  ShellTray(const ShellTray&) = delete;
  ShellTray& operator=(const ShellTray&) = delete;

  // The XEmbed icon, once first offered.
  GtkStatusIcon* status_icon() const { return icon_.get(); }
  GtkMenu* menu() const { return GTK_MENU(menu_.get()); }
  // What the shell last told the program, and the way it chose.
  const TrayHosts& hosts() const { return hosts_; }
  TrayWay way() const { return way_; }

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
  void start_item();
  void item_hosted(bool hosted);
  void item_activated(std::int32_t x, std::int32_t y);
  void item_menu(std::int32_t x, std::int32_t y);
  void choose();
  ShellResult<void> make_status_icon();
  void offer_xembed(bool offer);
  void start_embed_wait();
  void set_hosts(const TrayHosts& hosts);

  static gboolean on_button_press(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static gboolean on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static void on_activate(GtkStatusIcon*, gpointer self);
  static void on_popup_menu(GtkStatusIcon*, guint button, guint time, gpointer self);
  static gboolean on_query_tooltip(GtkStatusIcon*, gint x, gint y, gboolean keyboard, GtkTooltip*,
                                   gpointer self);
  static void on_item_activate(GtkMenuItem* item, gpointer self);
  static void on_embedded_changed(GtkStatusIcon*, GParamSpec*, gpointer self);
  static gboolean on_embed_wait_over(gpointer self);
  static gboolean on_item_wait_over(gpointer self);

  TraySpec spec_;
  glib::GObjectPtr<GtkStatusIcon> icon_;
  glib::GObjectPtr<GtkWidget> menu_;
  // Recolours a template image for the tray; released before the icon.
  std::unique_ptr<TrayTemplate> template_;
  std::unique_ptr<status_notifier::StatusNotifierItem> item_;
  guint embed_wait_source_ = 0;
  bool delivered_event_ = false;
  guint item_wait_source_ = 0;
  bool item_known_ = false;  // the item has said whether a host has it
  bool xembed_offered_ = false;
  bool choosing_ = false;
  TrayHosts hosts_;
  TrayWay way_ = TrayWay::XEmbed;
};

// Copies an RGBA image into a new pixbuf; nothing when its bytes do not match its size.
glib::GObjectPtr<GdkPixbuf> pixbuf_from_rgba(const RgbaImage& image);
// The pixbuf's pixels as 8-bit RGBA.
RgbaImage rgba_from_pixbuf(GdkPixbuf* pixbuf);
// Decodes PNG (or any format gdk-pixbuf reads) bytes into 8-bit RGBA.
ShellResult<RgbaImage> decode_image(std::span<const std::uint8_t> bytes);

}  // namespace qp::shell::gtk
