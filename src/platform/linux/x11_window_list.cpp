#include "platform/linux/x11_window_list.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "shell/owning_c_ptr.hpp"

namespace qp::platform::linux_stand_in {
namespace {

using Clock = std::chrono::steady_clock;

// The core protocol's predefined atoms.
constexpr xcb_atom_t kAtomAtom = 4;
constexpr xcb_atom_t kCardinalAtom = 6;
constexpr xcb_atom_t kStringAtom = 31;
constexpr xcb_atom_t kWindowAtom = 33;
constexpr xcb_atom_t kWmClientMachineAtom = 36;
constexpr xcb_atom_t kWmNameAtom = 39;
constexpr xcb_atom_t kWmClassAtom = 67;

// How much of a property is asked for, in 32-bit units: WM_CLASS as much as
// Xlib's XGetClassHint reads (a title as much), the others effectively all of it.
constexpr std::uint32_t kClassLength = 8192;
constexpr std::uint32_t kWholeLength = 1U << 20;

template <class Reply>
using Owned = CPtr<Reply, free_block>;

// The answer to request `sequence`, waited for until the deadline on the
// connection's socket instead of in xcb's own blocking wait, which has no end.
// An error answer and a broken connection give a reply of nothing.
template <class Reply>
std::expected<Owned<Reply>, X11Failure> answer(xcb_connection_t* connection, unsigned int sequence,
                                               Deadline deadline) {
  xcb_flush(connection);
  pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
  for (;;) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(connection, sequence, &reply, &error) != 0) {
      free_block(error);
      return Owned<Reply>(static_cast<Reply*>(reply));
    }
    if (xcb_connection_has_error(connection) != 0) return Owned<Reply>();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::unexpected(X11Failure::Silent);
    poll(&socket, 1, static_cast<int>(std::min<std::int64_t>(left.count(), INT_MAX)));
  }
}

// The answer to one GetProperty request; nothing for an error (a window
// destroyed between the list and its properties) or a lost connection.
class PropertyReply {
 public:
  explicit PropertyReply(Owned<xcb_get_property_reply_t> reply) : reply_(std::move(reply)) {}

  // False for an error: the window is gone.
  bool answered() const { return reply_ != nullptr; }

  // The bytes of the value when the property has the type and format asked.
  std::optional<std::span<const std::uint8_t>> bytes(xcb_atom_t type, std::uint8_t format) const {
    if (!reply_ || reply_->type != type || reply_->format != format) return std::nullopt;
    const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply_.get()));
    return std::span(data, static_cast<std::size_t>(xcb_get_property_value_length(reply_.get())));
  }

  // The 32-bit items of the value when it has the type asked.
  std::optional<std::vector<std::uint32_t>> items(xcb_atom_t type) const {
    auto value = bytes(type, 32);
    if (!value) return std::nullopt;
    std::vector<std::uint32_t> items(value->size() / sizeof(std::uint32_t));
    std::memcpy(items.data(), value->data(), items.size() * sizeof(std::uint32_t));
    return items;
  }

  std::optional<std::uint32_t> first_item(xcb_atom_t type) const {
    auto all = items(type);
    if (!all || all->empty()) return std::nullopt;
    return all->front();
  }

 private:
  Owned<xcb_get_property_reply_t> reply_;
};

std::expected<PropertyReply, X11Failure> property_answer(xcb_connection_t* connection,
                                                         xcb_get_property_cookie_t cookie,
                                                         Deadline deadline) {
  auto reply = answer<xcb_get_property_reply_t>(connection, cookie.sequence, deadline);
  if (!reply) return std::unexpected(reply.error());
  return PropertyReply(std::move(*reply));
}

xcb_get_property_cookie_t ask_property(xcb_connection_t* connection, xcb_window_t window,
                                       xcb_atom_t property, xcb_atom_t type, std::uint32_t length) {
  return xcb_get_property(connection, 0, window, property, type, 0, length);
}

// Which process the client owning `window` runs in, asked of the server.
struct ClientQuestion {
  bool asked = false;
  xcb_res_query_client_ids_cookie_t cookie{};
};

ClientQuestion ask_client_pid(xcb_connection_t* connection, bool has_resources,
                              xcb_window_t window) {
  if (!has_resources) return {};
  const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  return {true, xcb_res_query_client_ids(connection, 1, &spec)};
}

std::expected<std::int32_t, X11Failure> client_pid_answer(xcb_connection_t* connection,
                                                          const ClientQuestion& question,
                                                          Deadline deadline) {
  if (!question.asked) return 0;
  auto reply =
      answer<xcb_res_query_client_ids_reply_t>(connection, question.cookie.sequence, deadline);
  if (!reply) return std::unexpected(reply.error());
  if (!*reply) return 0;
  for (auto ids = xcb_res_query_client_ids_ids_iterator(reply->get()); ids.rem > 0;
       xcb_res_client_id_value_next(&ids)) {
    if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0 ||
        xcb_res_client_id_value_value_length(ids.data) < 1) {
      continue;
    }
    const std::uint32_t pid = *xcb_res_client_id_value_value(ids.data);
    if (pid > 0 && pid <= static_cast<std::uint32_t>(INT32_MAX)) {
      return static_cast<std::int32_t>(pid);
    }
  }
  return 0;
}

template <class... Answers>
std::optional<X11Failure> first_failure(const Answers&... answers) {
  std::optional<X11Failure> failure;
  ((failure = failure || answers ? failure : std::optional(answers.error())), ...);
  return failure;
}

// Text up to its first NUL.
std::string_view text_before_nul(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return text.substr(0, text.find('\0'));
}

struct WindowQuestions {
  xcb_get_property_cookie_t wm_class, pid, machine, types, net_name, name;
  ClientQuestion client;
};

}  // namespace

std::expected<std::unique_ptr<X11Connection>, X11Failure> X11Connection::adopt(
    xcb_connection_t* connection, int screen_number, Deadline deadline) {
  struct Closer {
    xcb_connection_t* connection;
    ~Closer() {
      if (connection != nullptr) xcb_disconnect(connection);
    }
  } closer{connection};
  if (xcb_connection_has_error(connection) != 0) return std::unexpected(X11Failure::NoDisplay);
  xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number && screen.rem > 0; ++i) xcb_screen_next(&screen);
  if (screen.rem == 0) return std::unexpected(X11Failure::NoDisplay);

  // xcb keeps what it learns of an extension for the requests that need it,
  // and waits for that answer without an end the first time one is made:
  // asked here, ahead of the atoms, it has come in once they have.
  xcb_prefetch_extension_data(connection, &xcb_res_id);
  constexpr std::array<std::string_view, 8> kNames = {"_NET_CLIENT_LIST",
                                                      "_NET_WM_PID",
                                                      "_NET_WM_WINDOW_TYPE",
                                                      "_NET_WM_WINDOW_TYPE_DOCK",
                                                      "_NET_WM_WINDOW_TYPE_DESKTOP",
                                                      "_NET_SUPPORTING_WM_CHECK",
                                                      "_NET_WM_NAME",
                                                      "UTF8_STRING"};
  std::array<xcb_intern_atom_cookie_t, kNames.size()> cookies{};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(kNames[i].size()),
                                 kNames[i].data());
  }
  std::array<xcb_atom_t, kNames.size()> interned{};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    auto reply = answer<xcb_intern_atom_reply_t>(connection, cookies[i].sequence, deadline);
    if (!reply) return std::unexpected(reply.error());
    if (*reply) interned[i] = (*reply)->atom;
  }
  if (xcb_connection_has_error(connection) != 0) return std::unexpected(X11Failure::Lost);
  const xcb_query_extension_reply_t* resources = xcb_get_extension_data(connection, &xcb_res_id);
  const bool has_resources = resources != nullptr && resources->present != 0;
  const Atoms atoms{interned[0], interned[1], interned[2], interned[3],
                    interned[4], interned[5], interned[6], interned[7]};
  closer.connection = nullptr;
  return std::unique_ptr<X11Connection>(
      new X11Connection(connection, screen.data->root, atoms, has_resources));
}

X11Connection::~X11Connection() { xcb_disconnect(connection_); }

std::optional<std::int32_t> X11Connection::server_pid() const {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(xcb_get_file_descriptor(connection_), SOL_SOCKET, SO_PEERCRED, &peer, &size) !=
          0 ||
      peer.pid <= 0) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(peer.pid);
}

std::expected<DisplayReading, X11Failure> X11Connection::read(Deadline deadline) {
  xcb_connection_t* connection = connection_;
  if (xcb_connection_has_error(connection) != 0) return std::unexpected(X11Failure::Lost);
  const auto list_question =
      ask_property(connection, root_, atoms_.client_list, kWindowAtom, kWholeLength);
  const auto check_question = ask_property(connection, root_, atoms_.wm_check, kWindowAtom, 1);
  auto list = property_answer(connection, list_question, deadline);
  if (!list) return std::unexpected(list.error());
  auto check = property_answer(connection, check_question, deadline);
  if (!check) return std::unexpected(check.error());
  if (xcb_connection_has_error(connection) != 0) return std::unexpected(X11Failure::Lost);
  const std::optional<std::vector<std::uint32_t>> listed = list->items(kWindowAtom);
  const std::vector<std::uint32_t> windows = listed.value_or(std::vector<std::uint32_t>{});
  const std::optional<xcb_window_t> check_window = check->first_item(kWindowAtom);

  // Every question first, then every answer, in the same order.
  std::vector<WindowQuestions> questions;
  questions.reserve(windows.size());
  for (xcb_window_t window : windows) {
    questions.push_back({
        ask_property(connection, window, kWmClassAtom, kStringAtom, kClassLength),
        ask_property(connection, window, atoms_.wm_pid, kCardinalAtom, kWholeLength),
        ask_property(connection, window, kWmClientMachineAtom, kStringAtom, kWholeLength),
        ask_property(connection, window, atoms_.window_type, kAtomAtom, kWholeLength),
        ask_property(connection, window, atoms_.wm_name, atoms_.utf8_string, kClassLength),
        ask_property(connection, window, kWmNameAtom, XCB_GET_PROPERTY_TYPE_ANY, kClassLength),
        ask_client_pid(connection, has_resources_, window),
    });
  }
  // The check window names itself as well; a window left over from a window
  // manager that has ended does not (or is gone).
  std::optional<xcb_get_property_cookie_t> self_check;
  ClientQuestion manager_question;
  if (check_window) {
    self_check = ask_property(connection, *check_window, atoms_.wm_check, kWindowAtom, 1);
    manager_question = ask_client_pid(connection, has_resources_, *check_window);
  }

  DisplayReading reading;
  if (listed) reading.windows.emplace().reserve(windows.size());
  for (const WindowQuestions& asked : questions) {
    // Every answer is taken, also those of a window left out, so that none
    // stays queued in the connection.
    auto wm_class = property_answer(connection, asked.wm_class, deadline);
    auto pid = property_answer(connection, asked.pid, deadline);
    auto machine = property_answer(connection, asked.machine, deadline);
    auto types = property_answer(connection, asked.types, deadline);
    auto net_name = property_answer(connection, asked.net_name, deadline);
    auto name = property_answer(connection, asked.name, deadline);
    auto client_pid = client_pid_answer(connection, asked.client, deadline);
    if (auto failure = first_failure(wm_class, pid, machine, types, net_name, name, client_pid)) {
      return std::unexpected(*failure);
    }

    // A window that went away while it was read is answered with errors.
    if (!wm_class->answered()) continue;
    ClientWindow client;
    client.client_pid = *client_pid;
    // WM_CLASS holds the instance and the class, each ended by a NUL.
    if (auto class_bytes = wm_class->bytes(kStringAtom, 8)) {
      const std::string_view instance = text_before_nul(*class_bytes);
      client.instance = instance;
      if (instance.size() < class_bytes->size()) {
        client.wm_class = text_before_nul(class_bytes->subspan(instance.size() + 1));
      }
    }
    // The first title that is set: _NET_WM_NAME, then WM_NAME in Latin-1
    // (STRING) or, as toolkits also write it, in UTF-8.
    for (const auto& title : {net_name->bytes(atoms_.utf8_string, 8), name->bytes(kStringAtom, 8),
                              name->bytes(atoms_.utf8_string, 8)}) {
      if (title && !title->empty()) {
        client.title = text_before_nul(*title);
        break;
      }
    }
    if (auto claimed = pid->first_item(kCardinalAtom);
        claimed && *claimed > 0 && *claimed <= static_cast<std::uint32_t>(INT32_MAX)) {
      client.claimed_pid = static_cast<std::int32_t>(*claimed);
    }
    if (auto bytes = machine->bytes(kStringAtom, 8)) client.machine = text_before_nul(*bytes);
    if (auto window_types = types->items(kAtomAtom)) {
      client.desktop_part = std::ranges::any_of(*window_types, [&](std::uint32_t type) {
        return type == atoms_.type_dock || type == atoms_.type_desktop;
      });
    }
    if (reading.windows) reading.windows->push_back(std::move(client));
  }
  if (self_check) {
    auto named = property_answer(connection, *self_check, deadline);
    if (!named) return std::unexpected(named.error());
    auto manager_pid = client_pid_answer(connection, manager_question, deadline);
    if (!manager_pid) return std::unexpected(manager_pid.error());
    if (named->first_item(kWindowAtom) == check_window) reading.window_manager_pid = *manager_pid;
  }
  if (xcb_connection_has_error(connection) != 0) return std::unexpected(X11Failure::Lost);
  return reading;
}

}  // namespace qp::platform::linux_stand_in
