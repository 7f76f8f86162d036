/*
 * Shows one tray icon through whichever of two routes the program picks, and turns what happens to
 * it into tray and menu events. Creation builds the menu, then offers an item on the session bus;
 * its first answer, its failure or a timeout releases choose(), which asks the program for a
 * route, switches the item and offers or withdraws the XEmbed icon. Later news about hosts passes
 * through set_hosts(), which asks again only when something changed. Clicks from both routes end
 * in deliver(). Timers, signals and item handlers all hold a bare pointer to the tray, so the
 * destructor has to cut them off.
 */
#include "shell/gtk/shell_tray.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "shell/call_handler.hpp"
#include "shell/gtk/accelerator.hpp"
#include "shell/gtk/gobject_util.hpp"
#include "shell/gtk/log_line.hpp"
#include "shell/gtk/tray_template.hpp"

// GtkStatusIcon is deprecated in GTK 3 but is the only tray icon that reports
// a left click and its own geometry.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qp::shell::gtk {

namespace {

// Each menu item carries its id under this key; build_menu() writes it and on_item_activate()
// reads it back.
constexpr const char* kItemIdKey = "qp-menu-item-id";
// How long the bus may take to tell whether a host takes the item.
constexpr std::chrono::milliseconds kItemCallTimeout{2000};

// The flags combine by OR: control with shift gives 4 | 1 = 5. The mask is built as a plain
// integer because C++ does not turn one back into the GDK enum without a cast.
GdkModifierType modifiers_of(const Accelerator& accelerator) {
  unsigned mask = 0;
  if (accelerator.control) mask |= GDK_CONTROL_MASK;
  if (accelerator.shift) mask |= GDK_SHIFT_MASK;
  if (accelerator.alt) mask |= GDK_MOD1_MASK;
  if (accelerator.super) mask |= GDK_SUPER_MASK;
  return static_cast<GdkModifierType>(mask);
}

// A one-byte key is taken as a character and anything longer as a GDK key name, so "a" goes by its
// code 0x61 and "F5" by name. An unknown name gives 0. The unsigned cast keeps a byte above 127
// from turning into a negative number, and so into a huge code point.
guint keyval_of(const Accelerator& accelerator) {
  if (accelerator.key.size() == 1) {
    return gdk_unicode_to_keyval(static_cast<unsigned char>(accelerator.key[0]));
  }
  const guint keyval = gdk_keyval_from_name(accelerator.key.c_str());
  return keyval == GDK_KEY_VoidSymbol ? 0 : keyval;
}

// Buttons other than 2 and 3 count as left, so an extra button such as 8 is reported as a left
// click too.
TrayEvent::Button button_of(guint button) {
  switch (button) {
    case 2:
      return TrayEvent::Button::Middle;
    case 3:
      return TrayEvent::Button::Right;
    default:
      return TrayEvent::Button::Left;
  }
}

// Falls back to 1 without a display or monitor and never returns less, because on_query_tooltip()
// divides by the result.
int scale_at(int x, int y) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return 1;
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  return monitor != nullptr ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
}

// GDK's coordinates are the screen's pixels divided by this.
int root_scale(GdkDisplay* display) {
  // Callers divide by this factor, so a missing display or root window has to give 1 and not 0.
  if (display == nullptr) return 1;
  GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
  return root != nullptr ? std::max(1, gdk_window_get_scale_factor(root)) : 1;
}

}  // namespace

glib::GObjectPtr<GdkPixbuf> pixbuf_from_rgba(const RgbaImage& image) {
  // Widened before multiplying: in 32 bits a 65536 by 65536 image would wrap round to 0 bytes and
  // could match an empty buffer.
  const std::size_t expected =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4u;
  // The cap also keeps the casts below in range: the widest row is 4096 * 4 = 16384 bytes, well
  // within an int.
  if (image.width == 0 || image.height == 0 || image.rgba.size() != expected ||
      image.width > 4096 || image.height > 4096) {
    return nullptr;
  }
  // g_bytes_new() copies the pixels and the pixbuf takes its own reference to that copy, so
  // neither `image` nor this local handle has to outlive the call.
  const glib::GPtr<GBytes> bytes(g_bytes_new(image.rgba.data(), image.rgba.size()));
  return glib::GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
      bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
      static_cast<int>(image.height), static_cast<int>(image.width * 4)));
}

// Feeds all the bytes to a loader and closes it, since only closing settles whether the image was
// complete. Write and close both have to succeed before the pixbuf is looked at.
ShellResult<RgbaImage> decode_image(std::span<const std::uint8_t> bytes) {
  const auto loader = glib::GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  glib::GPtr<GError> error;
  const bool written =
      gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), glib::out(error)) &&
      gdk_pixbuf_loader_close(loader.get(), glib::out(error));
  if (!written) {
    // GdkPixbufLoader must be closed before its last reference goes. No error is asked for here,
    // so the message of the first failure is kept.
    gdk_pixbuf_loader_close(loader.get(), nullptr);
    return std::unexpected(
        ShellError{error != nullptr ? error->message : "the image cannot be decoded"});
  }
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // the loader's
  // The copy below counts one byte per channel, so other depths are refused. The loader owns
  // `decoded`, which is why the pixels are copied out before this function returns.
  if (decoded == nullptr || gdk_pixbuf_get_bits_per_sample(decoded) != 8) {
    return std::unexpected(ShellError{"the image cannot be decoded"});
  }
  return rgba_from_pixbuf(decoded);
}

// Adding alpha gives a new pixbuf with four channels whatever the source had. FALSE means that no
// colour is made transparent: a source without alpha comes out opaque.
RgbaImage rgba_from_pixbuf(GdkPixbuf* pixbuf) {
  const auto rgba =
      glib::GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0));
  RgbaImage image;
  image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba.get()));
  image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba.get()));
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba.get()));
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4u);
  // Copied row by row because a pixbuf's rows may be padded, while the result is packed. With a
  // width of 3 the result's row 2 starts at byte 2 * 3 * 4 = 24, but the source's at 2 * stride.
  for (std::uint32_t row = 0; row < image.height; ++row) {
    std::memcpy(image.rgba.data() + static_cast<std::size_t>(row) * image.width * 4u,
                pixels + row * stride, static_cast<std::size_t>(image.width) * 4u);
  }
  return image;
}

ShellTray::ShellTray(TraySpec spec) : spec_(std::move(spec)) {}

// The pixbuf is made only to check the image, so bad bytes fail here, before anything is offered
// on the bus. The menu is built before start_item() because the tray may be offered, and asked for
// its menu, from then on.
ShellResult<std::unique_ptr<ShellTray>> ShellTray::create(TraySpec spec) {
  const auto pixbuf = pixbuf_from_rgba(spec.icon);
  if (!pixbuf) {
    return std::unexpected(ShellError{"the tray image's bytes do not match its size"});
  }
  std::unique_ptr<ShellTray> tray(new ShellTray(std::move(spec)));
  tray->menu_ = tray->build_menu();
  tray->start_item();
  return tray;
}

// The item goes first because its handlers capture this object, then the timers that would call
// into it. Signals are disconnected before the icon is hidden, so that nothing hiding emits
// reaches a half-destroyed tray. The menu is destroyed explicitly, since GTK holds references of
// its own to a menu and dropping ours would not end it.
ShellTray::~ShellTray() {
  item_.reset();
  if (embed_wait_source_ != 0) g_source_remove(embed_wait_source_);
  if (item_wait_source_ != 0) g_source_remove(item_wait_source_);
  if (icon_) {
    g_signal_handlers_disconnect_matched(icon_.get(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                         this);
    gtk_status_icon_set_visible(icon_.get(), FALSE);
  }
  if (menu_) gtk_widget_destroy(menu_.get());
}

// Builds the menu once from the spec. Separators get neither an id nor a handler; every other
// entry leads to on_item_activate(), which tells entries apart by the id stored on them.
glib::GObjectPtr<GtkWidget> ShellTray::build_menu() {
  auto menu = glib::GObjectPtr<GtkWidget>::adopt(gtk_menu_new());
  for (const auto& entry : spec_.menu) {
    GtkWidget* item = nullptr;
    if (entry.separator) {
      item = gtk_separator_menu_item_new();
    } else {
      item = gtk_menu_item_new_with_label(entry.text.c_str());
      gtk_widget_set_sensitive(item, entry.enabled ? TRUE : FALSE);
      // The item owns this copy of the id, and GLib frees it together with the item.
      g_object_set_data_full(G_OBJECT(item), kItemIdKey, g_strdup(entry.id.c_str()), g_free);
      connect(item, "activate", &on_item_activate, this);
      // The key equivalent is shown beside the text; menu-bar agents have no
      // focused window for it to act in.
      if (entry.accelerator) {
        GtkWidget* label = gtk_bin_get_child(as<GtkBin>(item));
        const auto accelerator = parse_accelerator(*entry.accelerator);
        // An accelerator that does not parse costs the entry only its key hint; the entry itself
        // still works.
        if (accelerator && label != nullptr && GTK_IS_ACCEL_LABEL(label)) {
          gtk_accel_label_set_accel(as<GtkAccelLabel>(label), keyval_of(*accelerator),
                                    modifiers_of(*accelerator));
        }
      }
    }
    gtk_widget_show(item);
    gtk_menu_shell_append(as<GtkMenuShell>(menu.get()), item);
  }
  return menu;
}

// Needs icon_ to be set: it is called from the icon's own signal handlers, and from
// report_place_before_events(), which checks first. Without a rectangle from GTK the result is
// empty. An area at (100, 0) of 24 by 24 is looked up by its centre (112, 12); at scale 2 it
// becomes position (200, 0) and size 48 by 48.
std::optional<ShellTray::Geometry> ShellTray::geometry() const {
  GdkScreen* screen = nullptr;
  GdkRectangle area{};
  GtkOrientation orientation{};
  if (!gtk_status_icon_get_geometry(icon_.get(), &screen, &area, &orientation)) {
    return std::nullopt;
  }
  const int factor = scale_at(area.x + area.width / 2, area.y + area.height / 2);
  return Geometry{PhysicalPosition{area.x * factor, area.y * factor},
                  PhysicalSize{static_cast<std::uint32_t>(std::max(0, area.width) * factor),
                               static_cast<std::uint32_t>(std::max(0, area.height) * factor)}};
}

// An unknown place becomes an empty rectangle, not an error, so a click is still reported. The
// position is a PhysicalPosition in either case, which on_query_tooltip() relies on when it
// unpacks it.
TrayEvent ShellTray::event_at(TrayEvent::Kind kind, double pointer_x, double pointer_y) const {
  TrayEvent event;
  event.kind = kind;
  event.id = spec_.id;
  event.pointer = LogicalPosition{pointer_x, pointer_y};
  const auto place = geometry();
  event.rect_position = place ? place->position : PhysicalPosition{};
  event.rect_size = place ? place->size : PhysicalSize{};
  return event;
}

// Leaves the slot untouched unless the icon sits in a tray now and its rectangle is known. The
// first delivered tray event ends this for good, because events carry the rectangle themselves.
void ShellTray::report_place_before_events(TrayRectSlot& positioner) const {
  if (delivered_event_ || way_ != TrayWay::XEmbed || !icon_ || !hosts_.xembed) return;
  if (const auto place = geometry()) {
    positioner.store(
        TrayRect{static_cast<double>(place->position.x), static_cast<double>(place->position.y),
                 static_cast<double>(place->size.width), static_cast<double>(place->size.height)});
  }
}

void ShellTray::deliver(const TrayEvent& event) {
  // Set before the handler runs, and even when there is none. Menu events do not set it, as they
  // carry no rectangle.
  delivered_event_ = true;
  if (spec_.on_tray_event) call_handler("tray event", [&] { spec_.on_tray_event(event); });
}

void ShellTray::deliver(const MenuEvent& event) {
  if (spec_.on_menu_event) call_handler("menu event", [&] { spec_.on_menu_event(event); });
}

// An empty menu is not opened, as it would show a blank popup. With a null trigger GTK falls back
// on the event it is handling at the time.
void ShellTray::popup(const GdkEvent* trigger) {
  if (!menu_ || spec_.menu.empty()) return;
  gtk_menu_popup_at_pointer(as<GtkMenu>(menu_.get()), trigger);
}

// For a double click GDK sends press, release, press, double press, release. The program therefore
// sees Click down, up, down, then DoubleClick down and Click up. The extra triple-press event is
// swallowed, since the plain press that goes with it has already been reported.
gboolean ShellTray::on_button_press(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<ShellTray*>(data);
  if (event->type == GDK_3BUTTON_PRESS) return TRUE;
  const auto kind =
      event->type == GDK_2BUTTON_PRESS ? TrayEvent::Kind::DoubleClick : TrayEvent::Kind::Click;
  TrayEvent tray_event = self->event_at(kind, event->x_root, event->y_root);
  tray_event.button = button_of(event->button);
  tray_event.state = TrayEvent::ButtonState::Down;
  self->deliver(tray_event);
  // Only the plain press opens the menu, so the double-press event that follows a second press
  // does not open it again. The program hears of the press before the menu appears.
  if (event->type == GDK_BUTTON_PRESS &&
      (event->button == 3 || (event->button == 1 && self->spec_.menu_on_left_click))) {
    self->popup(reinterpret_cast<const GdkEvent*>(event));
  }
  // Handled here, so GTK emits neither "activate" nor "popup-menu" for it.
  return TRUE;
}

// Every release is reported as Click up, including the one that ends a double click.
gboolean ShellTray::on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<ShellTray*>(data);
  TrayEvent tray_event = self->event_at(TrayEvent::Kind::Click, event->x_root, event->y_root);
  tray_event.button = button_of(event->button);
  tray_event.state = TrayEvent::ButtonState::Up;
  self->deliver(tray_event);
  return TRUE;
}

// Reached only by keyboard activation (the button press is handled above):
// reported as a completed left click.
void ShellTray::on_activate(GtkStatusIcon*, gpointer data) {
  auto* self = static_cast<ShellTray*>(data);
  // Activation carries no pointer position, so (0, 0) stands in; the rectangle still tells where
  // the icon is.
  TrayEvent tray_event = self->event_at(TrayEvent::Kind::Click, 0, 0);
  tray_event.button = TrayEvent::Button::Left;
  tray_event.state = TrayEvent::ButtonState::Up;
  self->deliver(tray_event);
}

void ShellTray::on_popup_menu(GtkStatusIcon*, guint, guint, gpointer data) {
  static_cast<ShellTray*>(data)->popup(nullptr);
}

// Turns GTK's tooltip query into a Move event. The event is first built without a pointer, because
// the pointer's place has to be worked out from the rectangle that event_at() fills in.
gboolean ShellTray::on_query_tooltip(GtkStatusIcon*, gint x, gint y, gboolean, GtkTooltip*,
                                     gpointer data) {
  auto* self = static_cast<ShellTray*>(data);
  TrayEvent probe = self->event_at(TrayEvent::Kind::Move, 0, 0);
  const auto origin = std::get<PhysicalPosition>(probe.rect_position);
  const int factor = scale_at(origin.x, origin.y);
  // x and y count from the icon's corner, so the origin is brought back to logical units and
  // added: an origin of 200 at scale 2 with x = 5 gives 105.
  probe.pointer = LogicalPosition{static_cast<double>(origin.x / factor + x),
                                  static_cast<double>(origin.y / factor + y)};
  self->deliver(probe);
  return FALSE;  // no tooltip is shown
}

// The handlers capture this object, so item_ must not outlive it. On failure item_ stays null, the
// bus counts as having answered, and the choice is made at once without a timer.
void ShellTray::start_item() {
  status_notifier::ItemSpec item{
      .id = g_get_prgname() != nullptr ? g_get_prgname() : spec_.id,
      .title = spec_.title,
      .pixmaps = item_pixmaps(spec_.icon),
      .menu = spec_.menu,
      .on_activate = [this](std::int32_t x, std::int32_t y) { item_activated(x, y); },
      .on_context_menu = [this](std::int32_t x, std::int32_t y) { item_menu(x, y); },
      .on_menu_item = [this](const std::string& id) { deliver(MenuEvent{id}); },
      .on_host = [this](bool hosted) { item_hosted(hosted); },
      .call_timeout = kItemCallTimeout,
  };
  auto made = status_notifier::StatusNotifierItem::create(std::move(item));
  if (!made) {
    log_line("the tray icon is offered to XEmbed trays alone: " + made.error().message);
    item_known_ = true;
    choose();
    return;
  }
  item_ = std::move(*made);
  // A bus that does not answer holds the XEmbed icon back no longer than this.
  item_wait_source_ =
      g_timeout_add(static_cast<guint>(kItemCallTimeout.count()), &on_item_wait_over, this);
}

void ShellTray::item_hosted(bool hosted) {
  TrayHosts hosts = hosts_;
  hosts.status_notifier = hosted;
  // The first answer has to lead to choose() even if it changes nothing: set_hosts() would return
  // early on equal values and no route would ever be chosen. An answer after the timeout is no
  // longer the first, so it counts only if it differs.
  const bool first = !item_known_;
  item_known_ = true;
  if (item_wait_source_ != 0) {
    g_source_remove(item_wait_source_);
    item_wait_source_ = 0;
  }
  if (first) {
    hosts_ = hosts;
    choose();
  } else {
    set_hosts(hosts);
  }
}

gboolean ShellTray::on_item_wait_over(gpointer data) {
  auto* self = static_cast<ShellTray*>(data);
  // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first; otherwise the
  // destructor would remove an id that no longer exists.
  self->item_wait_source_ = 0;
  if (!self->item_known_) {
    self->item_known_ = true;
    self->choose();
  }
  return G_SOURCE_REMOVE;
}

// Until the item has answered or timed out, a change is only stored; the first choose() then sees
// it.
void ShellTray::set_hosts(const TrayHosts& hosts) {
  if (hosts == hosts_) return;
  hosts_ = hosts;
  if (item_known_) choose();
}

// Asks the program which way shows the icon and withdraws the other; a change
// that this brings about (an icon embedded at once) is asked about in turn.
void ShellTray::choose() {
  // Offering the icon can emit "notify::embedded", which leads back here through set_hosts(). The
  // inner call returns at once, and the running loop notices the changed hosts_ instead.
  if (choosing_) return;
  choosing_ = true;
  TrayHosts asked;
  do {
    // If the program picks XEmbed and the icon is embedded at once, hosts_ no longer equals
    // `asked` and the program is asked again. If it keeps to XEmbed, offer_xembed() changes
    // nothing the second time and the loop ends. Without an on_hosts handler the route is XEmbed.
    asked = hosts_;
    way_ = spec_.on_hosts ? spec_.on_hosts(asked) : TrayWay::XEmbed;
    if (item_) item_->set_active(way_ == TrayWay::StatusNotifierItem);
    offer_xembed(way_ == TrayWay::XEmbed);
  } while (!(asked == hosts_));
  choosing_ = false;
}

// Made when first offered: an icon made hidden and shown later upsets GDK's
// update freezing on its tray window.
ShellResult<void> ShellTray::make_status_icon() {
  const auto pixbuf = pixbuf_from_rgba(spec_.icon);
  if (!pixbuf) return std::unexpected(ShellError{"the tray image's bytes do not match its size"});
  icon_ = glib::GObjectPtr<GtkStatusIcon>::adopt(gtk_status_icon_new_from_pixbuf(pixbuf.get()));
  if (!icon_) return std::unexpected(ShellError{"the tray icon cannot be made"});
  GtkStatusIcon* icon = icon_.get();
  if (spec_.icon_as_template) template_ = TrayTemplate::attach(icon, spec_.icon);
  // (No gtk_status_icon_set_name: renaming the embedded icon upsets GDK's
  // update freezing on this tray and only sorts icons in some trays.)
  // Tooltip queries are how GTK 3 tells a status icon that the pointer moves over it.
  gtk_status_icon_set_has_tooltip(icon, TRUE);
  // `this` is the data of every connection, which is what the destructor matches on to disconnect
  // them all at once.
  connect(icon, "button-press-event", &on_button_press, this);
  connect(icon, "button-release-event", &on_button_release, this);
  connect(icon, "activate", &on_activate, this);
  connect(icon, "popup-menu", &on_popup_menu, this);
  connect(icon, "query-tooltip", &on_query_tooltip, this);
  connect(icon, "notify::embedded", &on_embedded_changed, this);
  return {};
}

void ShellTray::offer_xembed(bool offer) {
  if (offer == xembed_offered_) return;
  // Set before the icon is touched, because on_embedded_changed() goes by it: signals while
  // offering count, those caused by hiding are ignored.
  xembed_offered_ = offer;
  if (embed_wait_source_ != 0) {
    g_source_remove(embed_wait_source_);
    embed_wait_source_ = 0;
  }
  // What was learnt belongs to the previous offer. Withdrawing an embedded icon thus changes
  // hosts_, and choose() asks the program once more.
  hosts_.xembed = false;
  hosts_.xembed_waited = false;
  if (offer && !icon_) {
    if (auto made = make_status_icon(); !made) {
      log_line("the XEmbed tray icon failed: " + made.error().message);
      icon_.reset();
      // xembed_offered_ stays true here, so the icon is not tried again until it has been
      // withdrawn and offered anew.
      hosts_.xembed_waited = true;  // nothing to wait for
      return;
    }
  } else if (icon_) {
    gtk_status_icon_set_visible(icon_.get(), offer ? TRUE : FALSE);
  }
  if (!offer) return;
  // A tray takes the icon a moment later, or never when the desktop has none.
  if (gtk_status_icon_is_embedded(icon_.get())) {
    // Written straight into hosts_, because this runs inside choose(), whose loop compares hosts_
    // with what it asked.
    hosts_.xembed = true;
  } else {
    start_embed_wait();
  }
}

// A negative wait becomes 0 and a very long one is cut to G_MAXINT, so the cast to guint cannot
// wrap.
void ShellTray::start_embed_wait() {
  const auto wait = std::max<std::int64_t>(0, spec_.embed_wait.count());
  embed_wait_source_ = g_timeout_add(static_cast<guint>(std::min<std::int64_t>(wait, G_MAXINT)),
                                     &on_embed_wait_over, this);
}

void ShellTray::on_embedded_changed(GtkStatusIcon* icon, GParamSpec*, gpointer data) {
  auto* self = static_cast<ShellTray*>(data);
  // Hiding a withdrawn icon also changes its embedded state; that says nothing about whether a
  // tray exists.
  if (!self->xembed_offered_) return;
  // Works on a copy, so that set_hosts() can compare old and new. The timer is settled before that
  // call, because it may run choose(), which can start or remove the same timer.
  TrayHosts hosts = self->hosts_;
  hosts.xembed = gtk_status_icon_is_embedded(icon) != FALSE;
  if (self->embed_wait_source_ != 0) {
    g_source_remove(self->embed_wait_source_);
    self->embed_wait_source_ = 0;
  }
  // A tray that went may be back soon (a panel restarting); the wait starts anew.
  if (!hosts.xembed) self->start_embed_wait();
  self->set_hosts(hosts);
}

gboolean ShellTray::on_embed_wait_over(gpointer data) {
  auto* self = static_cast<ShellTray*>(data);
  self->embed_wait_source_ = 0;
  TrayHosts hosts = self->hosts_;
  // True only when the wait ended without a tray, which lets the program tell "not yet" from "none
  // came".
  hosts.xembed_waited = !hosts.xembed;
  self->set_hosts(hosts);
  return G_SOURCE_REMOVE;
}

// The host's point is in the screen's pixels, which are X's on an X desktop
// and on Xwayland alike.
void ShellTray::item_activated(std::int32_t x, std::int32_t y) {
  GdkDisplay* display = gdk_display_get_default();
  const int factor = root_scale(display);
  if (x == 0 && y == 0 && display != nullptr) {
    // Hosts that know no point send (0, 0): the pointer stands in for it.
    int px = 0;
    int py = 0;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &px, &py);
    // GDK gives the pointer in its own units, so it is scaled up to match the pixels a host would
    // send.
    x = px * factor;
    y = py * factor;
  }
  TrayEvent event;
  event.kind = TrayEvent::Kind::Click;
  event.id = spec_.id;
  // At factor 2 a host's x of 300 gives a logical pointer of 150, while the rectangle keeps the
  // 300. The rectangle has no size, because the host tells only a point. A single Up event stands
  // for the whole click.
  event.pointer = LogicalPosition{static_cast<double>(x) / factor, static_cast<double>(y) / factor};
  event.rect_position = PhysicalPosition{x, y};
  event.rect_size = PhysicalSize{0, 0};
  event.button = TrayEvent::Button::Left;
  event.state = TrayEvent::ButtonState::Up;
  deliver(event);
}

// The host's pixels become GDK units by whole division, so 301 at factor 2 gives 150. The menu's
// top left corner is put on a 1 by 1 rectangle there, measured against the root window because the
// item has no window of its own.
void ShellTray::item_menu(std::int32_t x, std::int32_t y) {
  GdkDisplay* display = gdk_display_get_default();
  if (!menu_ || spec_.menu.empty() || display == nullptr) return;
  GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
  const int factor = root_scale(display);
  const GdkRectangle at{x / factor, y / factor, 1, 1};
  gtk_menu_popup_at_rect(as<GtkMenu>(menu_.get()), root, &at, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, nullptr);
}

void ShellTray::on_item_activate(GtkMenuItem* item, gpointer data) {
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemIdKey));
  if (id == nullptr) return;
  static_cast<ShellTray*>(data)->deliver(MenuEvent{id});
}

}  // namespace qp::shell::gtk
