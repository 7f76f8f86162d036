#include "platform/linux/x11_window_list.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>

namespace qp::platform::linux_stand_in {
namespace {

// Errors of this connection's requests (a window destroyed between the list
// and its properties) are expected: they are swallowed instead of reaching
// the process-wide handler, which would end the program.
int ignore_error(::Display*, XErrorEvent*) { return 0; }

class SwallowedErrors {
 public:
  explicit SwallowedErrors(::Display* display)
      : display_(display), previous_(XSetErrorHandler(ignore_error)) {}
  ~SwallowedErrors() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  SwallowedErrors(const SwallowedErrors&) = delete;
  SwallowedErrors& operator=(const SwallowedErrors&) = delete;

 private:
  ::Display* display_;
  XErrorHandler previous_;
};

// A property's items of `format` bits (32-bit items come as longs).
template <class Item>
std::optional<std::vector<Item>> property_items(::Display* display, Window window, Atom property,
                                                Atom type, int format) {
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, 1L << 20, False, type,
                                        &actual_type, &actual_format, &count, &remaining, &data);
  std::optional<std::vector<Item>> items;
  if (status == Success && data != nullptr && actual_type == type && actual_format == format) {
    const auto* begin = reinterpret_cast<const Item*>(data);
    items.emplace(begin, begin + count);
  }
  if (data != nullptr) XFree(data);
  return items;
}

std::string text_property(::Display* display, Window window, Atom property) {
  auto bytes = property_items<char>(display, window, property, XA_STRING, 8);
  if (!bytes) return {};
  return std::string(bytes->begin(), std::ranges::find(*bytes, '\0'));
}

}  // namespace

std::unique_ptr<X11Connection> X11Connection::open() {
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  Atoms atoms{};
  std::array<const char*, 5> names = {"_NET_CLIENT_LIST", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE",
                                      "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP"};
  std::array<Atom, 5> interned{};
  XInternAtoms(display, const_cast<char**>(names.data()), names.size(), False, interned.data());
  atoms = {interned[0], interned[1], interned[2], interned[3], interned[4]};
  return std::unique_ptr<X11Connection>(new X11Connection(display, atoms));
}

X11Connection::~X11Connection() { XCloseDisplay(display_); }

std::optional<std::vector<ClientWindow>> X11Connection::client_windows() {
  ::Display* display = display_;
  SwallowedErrors swallowed(display);
  const Atom client_list = atoms_.client_list;
  const Atom wm_pid = atoms_.wm_pid;
  const Atom window_type = atoms_.window_type;
  const Atom type_dock = atoms_.type_dock;
  const Atom type_desktop = atoms_.type_desktop;

  auto windows = property_items<unsigned long>(display, DefaultRootWindow(display), client_list,
                                               XA_WINDOW, 32);
  if (!windows) return std::nullopt;
  std::vector<ClientWindow> clients;
  clients.reserve(windows->size());
  for (unsigned long id : *windows) {
    const Window window = id;
    ClientWindow client;
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) continue;  // gone, or no class
    if (hint.res_name != nullptr) client.instance = hint.res_name;
    if (hint.res_class != nullptr) client.wm_class = hint.res_class;
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    if (auto pid = property_items<unsigned long>(display, window, wm_pid, XA_CARDINAL, 32);
        pid && !pid->empty() && pid->front() > 0 && pid->front() <= 0x7fffffffUL) {
      client.pid = static_cast<std::int32_t>(pid->front());
    }
    client.machine = text_property(display, window, XA_WM_CLIENT_MACHINE);
    if (auto types = property_items<unsigned long>(display, window, window_type, XA_ATOM, 32)) {
      client.desktop_part = std::ranges::any_of(
          *types, [&](unsigned long type) { return type == type_dock || type == type_desktop; });
    }
    clients.push_back(std::move(client));
  }
  return clients;
}

}  // namespace qp::platform::linux_stand_in
