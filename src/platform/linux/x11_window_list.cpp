#include "platform/linux/x11_window_list.hpp"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

namespace qp::platform::linux_stand_in {
namespace {

// The core protocol's predefined atoms.
constexpr xcb_atom_t kAtomAtom = 4;
constexpr xcb_atom_t kCardinalAtom = 6;
constexpr xcb_atom_t kStringAtom = 31;
constexpr xcb_atom_t kWindowAtom = 33;
constexpr xcb_atom_t kWmClientMachineAtom = 36;
constexpr xcb_atom_t kWmClassAtom = 67;

// How much of a property is asked for, in 32-bit units: WM_CLASS as much as
// Xlib's XGetClassHint reads, the others effectively all of it.
constexpr std::uint32_t kClassLength = 8192;
constexpr std::uint32_t kWholeLength = 1U << 20;

// The answer to one GetProperty request; an error (a window destroyed between
// the list and its properties) or a lost connection gives no reply.
class PropertyReply {
 public:
  PropertyReply(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    reply_ = xcb_get_property_reply(connection, cookie, &error);
    std::free(error);
  }
  ~PropertyReply() { std::free(reply_); }
  PropertyReply(const PropertyReply&) = delete;
  PropertyReply& operator=(const PropertyReply&) = delete;

  // The bytes of the value when the property has the type and format asked.
  std::optional<std::span<const std::uint8_t>> bytes(xcb_atom_t type, std::uint8_t format) const {
    if (reply_ == nullptr || reply_->type != type || reply_->format != format) return std::nullopt;
    const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply_));
    return std::span(data, static_cast<std::size_t>(xcb_get_property_value_length(reply_)));
  }

  // The 32-bit items of the value when it has the type asked.
  std::optional<std::vector<std::uint32_t>> items(xcb_atom_t type) const {
    auto value = bytes(type, 32);
    if (!value) return std::nullopt;
    std::vector<std::uint32_t> items(value->size() / sizeof(std::uint32_t));
    std::memcpy(items.data(), value->data(), items.size() * sizeof(std::uint32_t));
    return items;
  }

 private:
  xcb_get_property_reply_t* reply_ = nullptr;
};

xcb_get_property_cookie_t ask_property(xcb_connection_t* connection, xcb_window_t window,
                                       xcb_atom_t property, xcb_atom_t type, std::uint32_t length) {
  return xcb_get_property(connection, 0, window, property, type, 0, length);
}

// Text up to its first NUL.
std::string_view text_before_nul(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return text.substr(0, text.find('\0'));
}

struct WindowQuestions {
  xcb_get_property_cookie_t wm_class, pid, machine, types;
};

}  // namespace

std::unique_ptr<X11Connection> X11Connection::open() {
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number && screen.rem > 0; ++i) xcb_screen_next(&screen);
  if (screen.rem == 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  constexpr std::array<std::string_view, 5> kNames = {
      "_NET_CLIENT_LIST", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK",
      "_NET_WM_WINDOW_TYPE_DESKTOP"};
  std::array<xcb_intern_atom_cookie_t, kNames.size()> cookies{};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(kNames[i].size()),
                                 kNames[i].data());
  }
  std::array<xcb_atom_t, kNames.size()> interned{};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    xcb_generic_error_t* error = nullptr;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], &error);
    std::free(error);
    if (reply != nullptr) interned[i] = reply->atom;
    std::free(reply);
  }
  const Atoms atoms{interned[0], interned[1], interned[2], interned[3], interned[4]};
  return std::unique_ptr<X11Connection>(new X11Connection(connection, screen.data->root, atoms));
}

X11Connection::~X11Connection() { xcb_disconnect(connection_); }

std::optional<std::vector<ClientWindow>> X11Connection::client_windows() {
  xcb_connection_t* connection = connection_;
  if (xcb_connection_has_error(connection) != 0) return std::nullopt;
  auto windows = PropertyReply(connection, ask_property(connection, root_, atoms_.client_list,
                                                        kWindowAtom, kWholeLength))
                     .items(kWindowAtom);
  if (!windows) return std::nullopt;

  // Every question first, then every answer, in the same order.
  std::vector<WindowQuestions> questions;
  questions.reserve(windows->size());
  for (xcb_window_t window : *windows) {
    questions.push_back({
        ask_property(connection, window, kWmClassAtom, kStringAtom, kClassLength),
        ask_property(connection, window, atoms_.wm_pid, kCardinalAtom, kWholeLength),
        ask_property(connection, window, kWmClientMachineAtom, kStringAtom, kWholeLength),
        ask_property(connection, window, atoms_.window_type, kAtomAtom, kWholeLength),
    });
  }

  std::vector<ClientWindow> clients;
  clients.reserve(windows->size());
  for (const WindowQuestions& asked : questions) {
    // Every reply is taken, also those of a window left out, so that none
    // stays queued in the connection.
    const PropertyReply wm_class(connection, asked.wm_class);
    const PropertyReply pid(connection, asked.pid);
    const PropertyReply machine(connection, asked.machine);
    const PropertyReply types(connection, asked.types);

    // WM_CLASS holds the instance and the class, each ended by a NUL; a
    // window without it is gone or tells nothing of its program.
    auto class_bytes = wm_class.bytes(kStringAtom, 8);
    if (!class_bytes) continue;
    ClientWindow client;
    const std::string_view instance = text_before_nul(*class_bytes);
    client.instance = instance;
    if (instance.size() < class_bytes->size()) {
      client.wm_class = text_before_nul(class_bytes->subspan(instance.size() + 1));
    }
    if (auto pids = pid.items(kCardinalAtom);
        pids && !pids->empty() && pids->front() > 0 && pids->front() <= 0x7fffffffU) {
      client.pid = static_cast<std::int32_t>(pids->front());
    }
    if (auto bytes = machine.bytes(kStringAtom, 8)) client.machine = text_before_nul(*bytes);
    if (auto listed = types.items(kAtomAtom)) {
      client.desktop_part = std::ranges::any_of(*listed, [&](std::uint32_t type) {
        return type == atoms_.type_dock || type == atoms_.type_desktop;
      });
    }
    clients.push_back(std::move(client));
  }
  return clients;
}

}  // namespace qp::platform::linux_stand_in
