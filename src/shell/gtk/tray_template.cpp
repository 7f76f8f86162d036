/*
 * Tints a single-colour glyph to suit the tray it sits in and keeps the tint right as the tray
 * changes. `attach` first paints with what is known before anything is on the screen, then
 * `follow_plug` finds the widget that draws the icon. A draw of that widget queues an idle
 * callback, which reads the pixels back and hands the background to `update`; the image is
 * replaced only when the chosen colour differs. Callbacks hold a raw pointer to the object, so the
 * destructor has to undo them. `item_pixmaps` stands apart: it makes its images once and follows
 * nothing.
 */
#include "shell/gtk/tray_template.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <string>
#include <vector>

#include "glib/owning_ptr.hpp"
#include "shell/gtk/gobject_util.hpp"
#include "shell/gtk/shell_tray.hpp"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // GtkStatusIcon

namespace qp::shell::gtk {

namespace {

Rgb rgb_of(const GdkRGBA& colour) {
  const auto channel = [](double value) {
    // Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The clamp keeps
    // the result within 0 to 255.
    return static_cast<std::uint8_t>(std::clamp(value, 0.0, 1.0) * 255.0 + 0.5);
  };
  return {channel(colour.red), channel(colour.green), channel(colour.blue)};
}

}  // namespace

// A widget's own context is borrowed and read in its current state. Without a widget, a temporary
// context is given the path of a window, so that the theme's rules match it as they would a real
// one.
Rgb theme_foreground(GtkWidget* widget) {
  GdkRGBA colour{0, 0, 0, 1};
  if (widget != nullptr) {
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    gtk_style_context_get_color(context, gtk_style_context_get_state(context), &colour);
    return rgb_of(colour);
  }
  const auto context = glib::GObjectPtr<GtkStyleContext>::adopt(gtk_style_context_new());
  GtkWidgetPath* path = gtk_widget_path_new();
  gtk_widget_path_append_type(path, GTK_TYPE_WINDOW);
  gtk_style_context_set_path(context.get(), path);
  // The context keeps its own hold on the path, so the reference made here is given back.
  gtk_widget_path_unref(path);
  gtk_style_context_set_screen(context.get(), gdk_screen_get_default());
  gtk_style_context_get_color(context.get(), GTK_STATE_FLAG_NORMAL, &colour);
  return rgb_of(colour);
}

// The result is empty when the glyph cannot be turned into a pixbuf, and a size that fails to
// scale is left out, so callers may get fewer images than there are sizes. Each image is square
// whatever the glyph's proportions.
std::vector<RgbaImage> item_pixmaps(const RgbaImage& glyph) {
  const auto source = pixbuf_from_rgba(glyph);
  if (!source) return {};
  const Rgb colour = theme_foreground(nullptr);
  std::vector<RgbaImage> pixmaps;
  for (const int size : kItemPixmapSizes) {
    // Scaled first, so the outline is one pixel wide at every size.
    const auto scaled = glib::GObjectPtr<GdkPixbuf>::adopt(
        gdk_pixbuf_scale_simple(source.get(), size, size, GDK_INTERP_HYPER));
    if (!scaled) continue;
    pixmaps.push_back(
        outlined_template(rgba_from_pixbuf(scaled.get()), colour, contrasting_outline(colour)));
  }
  return pixmaps;
}

// Gives nothing when the screen is not an X11 one, when no tray owns the selection, or when the
// property is missing or of another form. The callers then fall back on the theme's colour.
std::optional<Rgb> published_tray_foreground(GdkScreen* screen) {
  if (screen == nullptr || !GDK_IS_X11_SCREEN(screen)) return std::nullopt;
  GdkDisplay* display = gdk_screen_get_display(screen);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  // The selection is named for its screen: screen 0 gives "_NET_SYSTEM_TRAY_S0".
  const std::string selection =
      "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
  const Atom selection_atom = gdk_x11_get_xatom_by_name_for_display(display, selection.c_str());
  const Atom colours_atom =
      gdk_x11_get_xatom_by_name_for_display(display, "_NET_SYSTEM_TRAY_COLORS");
  // The tray may go away between the two requests.
  gdk_x11_display_error_trap_push(display);
  // Without the trap, a BadWindow error from an owner that has just gone would end the program
  // through GDK's error handler. The property request waits for its reply, so such an error
  // arrives before the trap is popped.
  const ::Window owner = XGetSelectionOwner(xdisplay, selection_atom);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  // With no owner no request is sent; BadWindow merely stands for "not Success" in the test below.
  const int status = owner == None
                         ? BadWindow
                         : XGetWindowProperty(xdisplay, owner, colours_atom, 0, 12, False,
                                              XA_CARDINAL, &type, &format, &count, &left, &data);
  gdk_x11_display_error_trap_pop_ignored(display);
  std::optional<Rgb> foreground;
  // Twelve 16-bit channels: foreground, error, warning and success colours.
  if (status == Success && data != nullptr && type == XA_CARDINAL && format == 32 && count >= 3) {
    // Xlib returns format 32 items as C longs, which are eight bytes on 64-bit Linux, so reading
    // them as 32-bit integers would give wrong channels.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    const auto channel = [](unsigned long value) {
      // Keeps the high byte of a 16-bit channel: 0x8000 becomes 0x80 and 0xffff becomes 0xff.
      // Larger values are capped first, since the shift would otherwise leave more than eight
      // bits.
      return static_cast<std::uint8_t>(std::min<unsigned long>(value, 0xffff) >> 8);
    };
    foreground = Rgb{channel(values[0]), channel(values[1]), channel(values[2])};
  }
  if (data != nullptr) XFree(data);
  return foreground;
}

TrayTemplate::TrayTemplate(GtkStatusIcon* icon, RgbaImage glyph)
    : icon_(icon), glyph_(std::move(glyph)) {}

// The handlers get the object's address, which stays the same when the unique_ptr is moved. The
// caller must keep the result for as long as the tint should follow the tray.
std::unique_ptr<TrayTemplate> TrayTemplate::attach(GtkStatusIcon* icon, RgbaImage glyph) {
  std::unique_ptr<TrayTemplate> tint(new TrayTemplate(icon, std::move(glyph)));
  // No background is passed because the icon has not been read from the screen yet; the first draw
  // seen later supplies one.
  tint->colour_ = template_colour(published_tray_foreground(gtk_status_icon_get_screen(icon)),
                                  theme_foreground(nullptr), std::nullopt);
  if (const auto pixbuf = pixbuf_from_rgba(recolour_template(tint->glyph_, tint->colour_))) {
    gtk_status_icon_set_from_pixbuf(icon, pixbuf.get());
  }
  connect(icon, "notify::embedded", &on_embedded_changed, tint.get());
  // An icon that is already embedded sends no notification for it, so the widget is looked up once
  // here.
  tint->follow_plug();
  return tint;
}

TrayTemplate::~TrayTemplate() {
  // A pending idle callback would run with a dangling pointer. The icon must still be alive here,
  // as its handlers are disconnected next.
  if (idle_source_ != 0) g_source_remove(idle_source_);
  g_signal_handlers_disconnect_matched(icon_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  forget_plug();
}

// The icon is drawn by a window of GTK's own in the tray; it is made anew when
// a tray takes the icon again.
void TrayTemplate::follow_plug() {
  // The id is 0 while the icon has no window in a tray. GTK stores the widget that owns a
  // GdkWindow as its user data, which is how the drawing widget is reached.
  const guint32 xid = gtk_status_icon_get_x11_window_id(icon_);
  GdkWindow* window = xid == 0
                          ? nullptr
                          : gdk_x11_window_lookup_for_display(
                                gdk_screen_get_display(gtk_status_icon_get_screen(icon_)), xid);
  gpointer widget = nullptr;
  if (window != nullptr) gdk_window_get_user_data(window, &widget);
  // Returning for an unchanged widget keeps the draw handler from being connected twice.
  if (widget == plug_) return;
  forget_plug();
  if (widget == nullptr || !GTK_IS_WIDGET(widget)) return;
  plug_ = static_cast<GtkWidget*>(widget);
  // GObject sets `plug_` to null when the widget is finalized, so later calls see null instead of
  // a freed widget.
  g_object_add_weak_pointer(G_OBJECT(plug_), reinterpret_cast<gpointer*>(&plug_));
  g_signal_connect_data(plug_, "draw", reinterpret_cast<GCallback>(&on_plug_drawn), this, nullptr,
                        G_CONNECT_AFTER);
}

// The weak pointer is removed before the field is cleared. Left registered, it would make GObject
// write to this field later, perhaps after the object is gone.
void TrayTemplate::forget_plug() {
  if (plug_ == nullptr) return;
  g_signal_handlers_disconnect_matched(plug_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  g_object_remove_weak_pointer(G_OBJECT(plug_), reinterpret_cast<gpointer*>(&plug_));
  plug_ = nullptr;
}

void TrayTemplate::on_embedded_changed(GtkStatusIcon*, GParamSpec*, gpointer data) {
  static_cast<TrayTemplate*>(data)->follow_plug();
}

// What a draw put on the screen is read once it is there: from an idle
// callback, after the frame has been handed to the X server.
gboolean TrayTemplate::on_plug_drawn(GtkWidget*, cairo_t*, gpointer data) {
  auto* self = static_cast<TrayTemplate*>(data);
  // Draws that come before the idle callback runs share it, so a burst of them costs one read of
  // the screen.
  if (self->idle_source_ == 0) self->idle_source_ = g_idle_add(&on_drawn_idle, self);
  return FALSE;
}

gboolean TrayTemplate::on_drawn_idle(gpointer data) {
  auto* self = static_cast<TrayTemplate*>(data);
  // Cleared before `update`, so that a draw it causes can queue a new callback and the destructor
  // does not remove a source that has already ended.
  self->idle_source_ = 0;
  self->update(self->background_behind_icon());
  return G_SOURCE_REMOVE;
}

// The colour most of the icon's square shows: the glyph covers a small part
// of it, so that is the tray behind the glyph.
std::optional<Rgb> TrayTemplate::background_behind_icon() const {
  if (plug_ == nullptr || !gtk_widget_get_mapped(plug_)) return std::nullopt;
  GdkWindow* window = gtk_widget_get_window(plug_);
  if (window == nullptr) return std::nullopt;
  const int width = gdk_window_get_width(window);
  const int height = gdk_window_get_height(window);
  if (width <= 0 || height <= 0) return std::nullopt;
  const auto shot =
      glib::GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_get_from_window(window, 0, 0, width, height));
  if (!shot) return std::nullopt;
  // Adding alpha makes every pixel four bytes, which the row size below relies on; FALSE means
  // that no colour is made transparent.
  const auto rgba =
      glib::GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(shot.get(), FALSE, 0, 0, 0));
  if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba.get()) != 8) return std::nullopt;
  // Rows may be padded in memory. Only the pixel bytes of each are copied, so that padding is not
  // counted as a colour.
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba.get()));
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
  const auto row_bytes = static_cast<std::size_t>(gdk_pixbuf_get_width(rgba.get())) * 4u;
  std::vector<std::uint8_t> packed;
  packed.reserve(row_bytes * static_cast<std::size_t>(gdk_pixbuf_get_height(rgba.get())));
  for (int row = 0; row < gdk_pixbuf_get_height(rgba.get()); ++row) {
    const guint8* start = pixels + static_cast<std::size_t>(row) * stride;
    packed.insert(packed.end(), start, start + row_bytes);
  }
  return most_common_colour(packed);
}

// The published colour is read anew each time, so a tray that changes it is followed at the next
// draw. A null background means that the screen could not be read.
void TrayTemplate::update(std::optional<Rgb> background) {
  const Rgb colour = template_colour(published_tray_foreground(gtk_status_icon_get_screen(icon_)),
                                     theme_foreground(plug_), background);
  // This ends the cycle: a new image makes the widget draw, which leads back here, where the same
  // colour now stops it.
  if (colour == colour_) return;
  colour_ = colour;
  if (const auto pixbuf = pixbuf_from_rgba(recolour_template(glyph_, colour_))) {
    gtk_status_icon_set_from_pixbuf(icon_, pixbuf.get());
  }
}

}  // namespace qp::shell::gtk
