/*
 * Exports a tray icon and its menu on the session bus and keeps the icon registered with whichever
 * watcher is there. create() exports the objects, then claims a bus name and starts watching; the
 * rest runs from GLib callbacks that get the State as their data pointer, so a main loop must be
 * running. Registration needs a watcher, a host and a settled name, which come in no fixed order,
 * so the host answer and both name callbacks end in register_when_ready(). Outcomes reach the
 * owner through report(), and the State's destructor withdraws the callbacks before its members
 * go.
 */
#include "shell/status_notifier/status_notifier_item.hpp"

#include <gio/gio.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <string_view>

#include "glib/owning_ptr.hpp"
#include "shell/call_handler.hpp"
#include "shell/write_line.hpp"

namespace qp::glib {
// Tells the owning pointer to drop a reference, as node info is reference-counted.
template <>
struct Free<GDBusNodeInfo> : FreeWith<&g_dbus_node_info_unref> {};
}  // namespace qp::glib

namespace qp::shell::status_notifier {

namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";
// Key under which build_menu() hangs an entry's id on its dbusmenu item, for on_menu_item() to
// read back.
constexpr const char* kMenuItemIdKey = "qp-menu-item-id";

// GDBus checks incoming calls against this description before they reach on_method() or
// on_get_property(). A property added here needs a branch in on_get_property() as well, or reading
// it fails.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/>
      <arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

void log_line(const std::string& text) { write_line("[quibblepad] " + text); }

// True for a call ended by renew_watcher_calls() or by the State's destructor. A callback has to
// ask this before it touches its data pointer, since the State may be gone by then.
bool cancelled(const GError* error) {
  return error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// Both vectors run in step: argb[i] holds the converted bytes of images[i], so argb must have at
// least as many entries. The result is a floating reference, for the caller to pass on.
GVariant* pixmaps_variant(const std::vector<std::vector<std::uint8_t>>& argb,
                          const std::vector<RgbaImage>& images) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (std::size_t i = 0; i < images.size(); ++i) {
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb[i].data(), argb[i].size(),
                                                sizeof(std::uint8_t));
    // The @ takes the byte array as the ready GVariant it is, and the builder takes over its
    // floating reference.
    g_variant_builder_add(&builder, "(ii@ay)", static_cast<gint32>(images[i].width),
                          static_cast<gint32>(images[i].height), bytes);
  }
  return g_variant_builder_end(&builder);
}

// The element type has to be spelled out, because an empty array has no child to take it from.
GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// A menu entry's key equivalent as dbusmenu's "shortcut" property: the
// modifiers and the key's name, e.g. [["Control", "comma"]].
GVariant* shortcut_variant(std::string_view accelerator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // An empty accelerator still passes once and gives one empty part, so the list always has a last
  // element to serve as the key.
  while (start <= accelerator.size()) {
    // "+" is a separator unless it is the key itself ("CmdOrCtrl++").
    std::size_t end = accelerator.find('+', start + 1);
    // The search starts one past the part's first character. In "CmdOrCtrl++" it finds the plus at
    // 9, then starts at 11, finds none and leaves "+" as the last part.
    if (end == std::string_view::npos) end = accelerator.size();
    parts.emplace_back(accelerator.substr(start, end - start));
    start = end + 1;
  }
  GVariantBuilder keys;
  g_variant_builder_init(&keys, G_VARIANT_TYPE("as"));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    // Parts before the last are modifiers, and the several spellings of one fold into a single
    // name. Others, such as "Shift", pass unchanged, and so does a lone "Alt", which counts as the
    // key.
    if (i + 1 < parts.size()) {
      if (part == "CmdOrCtrl" || part == "CommandOrControl" || part == "Ctrl" ||
          part == "Control" || part == "Cmd" || part == "Command") {
        part = "Control";
      } else if (part == "Alt" || part == "Option") {
        part = "Alt";
      } else if (part == "Super" || part == "Meta") {
        part = "Super";
      }
    } else if (part == ",") {
      part = "comma";
    } else if (part.size() == 1) {
      // "CmdOrCtrl+Q" thus becomes [["Control", "q"]], while a longer key name such as "F5" stays
      // as given.
      part = std::string(1, static_cast<char>(g_ascii_tolower(part[0])));
    }
    g_variant_builder_add(&keys, "s", part.c_str());
  }
  GVariantBuilder all;
  // The property is a list of key combinations, hence the outer array around this single one.
  g_variant_builder_init(&all, G_VARIANT_TYPE("aas"));
  g_variant_builder_add_value(&all, g_variant_builder_end(&keys));
  return g_variant_builder_end(&all);
}

}  // namespace

std::vector<std::uint8_t> argb32_big_endian(const RgbaImage& image) {
  std::vector<std::uint8_t> argb;
  // The smaller of what the buffer holds and what the dimensions claim, so a short buffer is not
  // read past its end: a 2 by 2 image with 12 bytes gives 3 pixels.
  const std::size_t pixels = std::min<std::size_t>(
      image.rgba.size() / 4, static_cast<std::size_t>(image.width) * image.height);
  argb.reserve(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* rgba = image.rgba.data() + i * 4;
    // Alpha moves to the front: the bytes 10, 20, 30, 40 become 40, 10, 20, 30. Writing single
    // bytes gives the same order on any machine.
    argb.insert(argb.end(), {rgba[3], rgba[0], rgba[1], rgba[2]});
  }
  return argb;
}

// What the callbacks share. GLib holds its raw address, so a State must stay where it was
// allocated until its destructor has withdrawn the callbacks.
struct StatusNotifierItem::State {
  ItemSpec spec;
  std::vector<std::vector<std::uint8_t>> argb;  // spec.pixmaps as IconPixmap holds them
  glib::GObjectPtr<GDBusConnection> bus;
  glib::GPtr<GDBusNodeInfo> node;
  glib::GObjectPtr<DbusmenuServer> menu_server;
  glib::GObjectPtr<DbusmenuMenuitem> menu_root;
  // Cancelled when the watcher goes, and when the item goes.
  glib::GObjectPtr<GCancellable> watcher_calls;
  std::string bus_name;
  // In these four ids zero means not registered, which lets the destructor clean up after a
  // create() that failed halfway.
  guint object_id = 0;
  guint name_id = 0;
  guint watch_id = 0;
  guint signal_id = 0;
  bool name_owned = false;
  bool name_settled = false;  // owned or lost
  bool watcher_present = false;
  bool host_registered = false;
  bool registered = false;
  // Set from sending the registration until its answer, so that another event in between does not
  // send it twice.
  bool registering = false;
  // False until the first report, so the owner hears a first "not hosted" too, although hosted
  // already starts as false.
  bool hosted_known = false;
  bool hosted = false;
  bool active = false;

  // Passes on changes alone: outcomes of false, false, true reach the owner as false, true. The
  // new value is stored before the handler runs.
  void report(bool now_hosted) {
    if (hosted_known && hosted == now_hosted) return;
    hosted_known = true;
    hosted = now_hosted;
    if (spec.on_host) call_handler("status notifier host", [&] { spec.on_host(now_hosted); });
  }

  void renew_watcher_calls() {
    if (watcher_calls) g_cancellable_cancel(watcher_calls.get());
    // A cancelled GCancellable stays cancelled and would fail every later call at once, so the
    // next calls get a new one.
    watcher_calls = glib::GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  }

  int timeout_ms() const {
    // Kept at 1 or more, since GDBus reads -1 as its own default timeout: a spec of 0 or -5 gives
    // 1 ms, one of 2000 gives 2000.
    return static_cast<int>(std::clamp<std::int64_t>(spec.call_timeout.count(), 1, G_MAXINT));
  }

  // The answer arrives in on_host_answer(), which goes on to register. The no-auto-start flag
  // keeps the question itself from launching a watcher.
  void ask_for_host() {
    g_dbus_connection_call(
        bus.get(), kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kWatcherInterface, "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms(), watcher_calls.get(),
        &State::on_host_answer, this);
  }

  void register_when_ready() {
    // Each event that may complete the conditions calls this, and the last one to arrive gets
    // through. Waiting for the name to settle avoids registering by path while the bus is still
    // deciding on the name.
    if (!watcher_present || !host_registered || registered || registering || !name_settled) return;
    registering = true;
    // The well-known name, as the protocol suggests; the object path (the
    // watcher takes the sender's name with it) when the name is not ours.
    const std::string service = name_owned ? bus_name : kItemPath;
    g_dbus_connection_call(bus.get(), kWatcherName, kWatcherPath, kWatcherInterface,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", service.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms(),
                           watcher_calls.get(), &State::on_registered, this);
  }

  // A watcher that comes or goes knows nothing of this item: the calls to
  // the last one and what it answered are dropped.
  void start_over_with_watcher(bool present) {
    // Without this, a late answer from the last watcher could set the flags below on behalf of the
    // new one.
    renew_watcher_calls();
    watcher_present = present;
    host_registered = false;
    registered = false;
    // Has to be cleared here, because the cancelled call's callback returns before it would do so;
    // left set, it would block registration for good.
    registering = false;
  }

  // Nothing is reported yet: the owner keeps its last answer until the new watcher has replied.
  void watcher_appeared() {
    start_over_with_watcher(true);
    ask_for_host();
  }

  // GLib also calls the vanished handler when the name has no owner at the start of the watch, so
  // an owner on a desktop without a watcher is told "not hosted" as well.
  void watcher_vanished() {
    start_over_with_watcher(false);
    report(false);
  }

  static void on_host_answer(GObject* source, GAsyncResult* result, gpointer data) {
    glib::GPtr<GError> error;
    const glib::GPtr<GVariant> reply(g_dbus_connection_call_finish(
        reinterpret_cast<GDBusConnection*>(source), result, glib::out(error)));
    if (cancelled(error.get())) return;
    auto* self = static_cast<State*>(data);
    bool registered_host = false;
    if (reply) {
      GVariant* boxed = nullptr;
      g_variant_get(reply.get(), "(v)", &boxed);
      // Unpacking "(v)" hands out a new reference, which this pointer releases.
      const glib::GPtr<GVariant> value(boxed);
      // The watcher may box any type in the variant; one that is not a boolean counts as no host.
      registered_host = value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) &&
                        g_variant_get_boolean(value.get());
    } else {
      log_line(std::string("the StatusNotifierWatcher does not say whether a host is there: ") +
               (error ? error->message : "no answer"));
    }
    // A failed call and a plain "no" end alike from here on: not hosted.
    self->host_registered = registered_host;
    if (!registered_host) {
      // A host that went while the watcher stays: the item waits for the next.
      self->registered = false;
      self->report(false);
      return;
    }
    // Does nothing when the item is already registered, so a second host joining the same watcher
    // causes no second registration.
    self->register_when_ready();
  }

  static void on_registered(GObject* source, GAsyncResult* result, gpointer data) {
    glib::GPtr<GError> error;
    const glib::GPtr<GVariant> reply(g_dbus_connection_call_finish(
        reinterpret_cast<GDBusConnection*>(source), result, glib::out(error)));
    if (cancelled(error.get())) return;
    auto* self = static_cast<State*>(data);
    self->registering = false;
    if (!reply) {
      log_line(std::string("the StatusNotifierWatcher refused the tray icon: ") +
               (error ? error->message : "no answer"));
      // No retry is timed. With registering cleared, the next host signal or a new watcher leads
      // to another attempt.
      self->report(false);
      return;
    }
    self->registered = true;
    self->report(true);
  }

  static void on_watcher_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar* signal, GVariant*, gpointer data) {
    // One host leaving may still leave others, so neither signal is taken at its word: both ask
    // for the property again, and on_host_answer() decides.
    auto* self = static_cast<State*>(data);
    const std::string_view name = signal;
    if (!self->watcher_present) return;
    if (name == "StatusNotifierHostRegistered" || name == "StatusNotifierHostUnregistered") {
      self->ask_for_host();
    }
  }

  // GLib takes plain function pointers, so static members such as this one turn the data pointer
  // back into the State.
  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
    static_cast<State*>(data)->watcher_appeared();
  }

  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<State*>(data)->watcher_vanished();
  }

  static void on_name_acquired(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<State*>(data);
    self->name_owned = true;
    self->name_settled = true;
    self->register_when_ready();
  }

  // Runs as well when the name was never obtained. That settles the question too: an item not yet
  // registered then goes by its object path, and one already registered stays as it is.
  static void on_name_lost(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<State*>(data);
    self->name_owned = false;
    self->name_settled = true;
    self->register_when_ready();
  }

  static void on_menu_item(DbusmenuMenuitem* item, guint, gpointer data) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kMenuItemIdKey));
    auto* self = static_cast<State*>(data);
    // Separators get neither an id nor this handler in build_menu().
    if (id == nullptr || !self->spec.on_menu_item) return;
    // The copy keeps the id valid for the whole handler, whatever becomes of the menu item
    // meanwhile.
    const std::string item_id = id;
    call_handler("menu event", [&] { self->spec.on_menu_item(item_id); });
  }

  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<State*>(data);
    const std::string_view name = method;
    gint32 x = 0;
    gint32 y = 0;
    // The other three methods share the signature (ii). Scroll carries an integer and a string,
    // which this format would not match.
    if (name != "Scroll") g_variant_get(parameters, "(ii)", &x, &y);
    // Answered first: the host need not wait for the panel.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (name == "Activate" && self->spec.on_activate) {
      call_handler("tray activation", [&] { self->spec.on_activate(x, y); });
    } else if (name == "ContextMenu" && self->spec.on_context_menu) {
      call_handler("tray menu", [&] { self->spec.on_context_menu(x, y); });
    }
    // SecondaryActivate (a middle click) and Scroll do nothing, as on the
    // XEmbed icon.
  }

  // Must return a value or set the error. GDBus takes over the floating reference, and calls this
  // once for each property when a host asks for them all together.
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* property, GError** error, gpointer data) {
    auto* self = static_cast<State*>(data);
    const std::string_view name = property;
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(self->spec.id.c_str());
    if (name == "Title") return g_variant_new_string(self->spec.title.c_str());
    // Passive until the owner first calls set_active(true).
    if (name == "Status") return g_variant_new_string(self->active ? "Active" : "Passive");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconPixmap") return pixmaps_variant(self->argb, self->spec.pixmaps);
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmaps();
    // No themed names: the glyph is the program's own and in no icon theme.
    if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" ||
        name == "AttentionMovieName") {
      return g_variant_new_string("");
    }
    if (name == "ToolTip") {
      return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), self->spec.title.c_str(), "");
    }
    // Tells hosts that a click is to call Activate rather than open the menu.
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path(kMenuPath);
    // Reached when kItemXml declares a property that has no branch above.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
  }

  // Turns spec.menu into a flat list of items under one root, once; later changes to the spec
  // would not show. It must run after the spec has been stored.
  void build_menu() {
    menu_root = glib::GObjectPtr<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new());
    for (const auto& entry : spec.menu) {
      // Appending makes the root hold a reference of its own, so the local one may lapse at the
      // end of each round.
      const auto item = glib::GObjectPtr<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new());
      if (entry.separator) {
        dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_TYPE, "separator");
      } else {
        dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_LABEL,
                                       entry.text.c_str());
        dbusmenu_menuitem_property_set_bool(item.get(), DBUSMENU_MENUITEM_PROP_ENABLED,
                                            entry.enabled ? TRUE : FALSE);
        if (entry.accelerator) {
          dbusmenu_menuitem_property_set_variant(item.get(), DBUSMENU_MENUITEM_PROP_SHORTCUT,
                                                 shortcut_variant(*entry.accelerator));
        }
        // The item owns this duplicate and frees it with g_free when it goes.
        g_object_set_data_full(G_OBJECT(item.get()), kMenuItemIdKey, g_strdup(entry.id.c_str()),
                               g_free);
        // The State goes in as a bare pointer that GLib does not track, which is why the
        // destructor has to disconnect it.
        g_signal_connect_data(item.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                              reinterpret_cast<GCallback>(&State::on_menu_item), this, nullptr,
                              GConnectFlags{});
      }
      dbusmenu_menuitem_child_append(menu_root.get(), item.get());
    }
    // The same path that on_get_property() gives as Menu; hosts look for the menu there.
    menu_server = glib::GObjectPtr<DbusmenuServer>::adopt(dbusmenu_server_new(kMenuPath));
    dbusmenu_server_set_root(menu_server.get(), menu_root.get());
  }

  // Runs for half-built States too, hence the checks. The body comes before the members are
  // released, so the connection is still there to withdraw from, and a nonzero id implies that it
  // was opened.
  ~State() {
    if (watcher_calls) g_cancellable_cancel(watcher_calls.get());
    if (watch_id != 0) g_bus_unwatch_name(watch_id);
    if (name_id != 0) g_bus_unown_name(name_id);
    if (signal_id != 0) g_dbus_connection_signal_unsubscribe(bus.get(), signal_id);
    if (object_id != 0) g_dbus_connection_unregister_object(bus.get(), object_id);
    // Menu items are reference-counted and may outlive this State, so letting go of them is not
    // enough: their handlers must be cut off as well.
    if (menu_root) {
      g_signal_handlers_disconnect_matched(menu_root.get(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                           nullptr, this);
      // One level suffices, as build_menu() makes no submenus. The list belongs to the root and is
      // not freed here.
      GList* children = dbusmenu_menuitem_get_children(menu_root.get());
      for (GList* it = children; it != nullptr; it = it->next) {
        g_signal_handlers_disconnect_matched(it->data, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                             this);
      }
    }
  }
};

StatusNotifierItem::StatusNotifierItem(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defaulted here because the header only declares State, and the unique_ptr needs the complete
// type to delete it.
StatusNotifierItem::~StatusNotifierItem() = default;

ShellResult<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::create(ItemSpec spec) {
  auto state = std::make_unique<State>();
  // Comes first, since the pixel conversion, the menu and the callbacks all read the stored spec.
  state->spec = std::move(spec);
  for (const auto& image : state->spec.pixmaps) state->argb.push_back(argb32_big_endian(image));
  glib::GPtr<GError> error;
  state->bus = glib::GObjectPtr<GDBusConnection>::adopt(
      g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, glib::out(error)));
  if (!state->bus) {
    return std::unexpected(
        ShellError{std::string("no session bus: ") + (error ? error->message : "unknown")});
  }
  state->node.reset(g_dbus_node_info_new_for_xml(kItemXml, glib::out(error)));
  if (!state->node) return std::unexpected(ShellError{error ? error->message : "bad interface"});
  // There is no property setter, as kItemXml declares every property read-only.
  static const GDBusInterfaceVTable vtable{&State::on_method, &State::on_get_property, nullptr, {}};
  // Stays valid after the unique_ptr moves into the item below, because the State itself does not
  // move.
  State* raw = state.get();
  // The object and the menu are exported before any name or watcher is dealt with, so a host that
  // hears of the item finds both in place.
  state->object_id = g_dbus_connection_register_object(
      state->bus.get(), kItemPath,
      g_dbus_node_info_lookup_interface(state->node.get(), kItemInterface), &vtable, raw, nullptr,
      glib::out(error));
  if (state->object_id == 0) {
    return std::unexpected(ShellError{error ? error->message : "the item cannot be exported"});
  }
  state->build_menu();
  state->bus_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
  // Process 4242 asks for org.kde.StatusNotifierItem-4242-1. If another connection holds the name,
  // not queueing brings on_name_lost() at once instead of leaving the name unsettled.
  state->name_id = g_bus_own_name_on_connection(
      state->bus.get(), state->bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      &State::on_name_acquired, &State::on_name_lost, raw, nullptr);
  // Subscribed before the watch starts, so no host change slips in between the first question and
  // the subscription. The null signal name lets every signal of the interface through, and
  // on_watcher_signal() picks out two.
  state->signal_id = g_dbus_connection_signal_subscribe(
      state->bus.get(), kWatcherName, kWatcherInterface, nullptr, kWatcherPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &State::on_watcher_signal, raw, nullptr);
  // Its first callback starts the exchange with the watcher; it comes from the main loop, after
  // create() has set everything up.
  state->watch_id = g_bus_watch_name_on_connection(
      state->bus.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, &State::on_watcher_appeared,
      &State::on_watcher_vanished, raw, nullptr);
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<StatusNotifierItem>(new StatusNotifierItem(std::move(state)));
}

void StatusNotifierItem::set_active(bool active) {
  if (state_->active == active) return;
  // Changed before the signal goes out, because a host may answer NewStatus by reading Status,
  // which on_get_property() takes from this flag.
  state_->active = active;
  g_dbus_connection_emit_signal(state_->bus.get(), nullptr, kItemPath, kItemInterface, "NewStatus",
                                g_variant_new("(s)", active ? "Active" : "Passive"), nullptr);
}

}  // namespace qp::shell::status_notifier
