/*
 * Makes and checks the texts that pass between a page and the shell. A fresh key is written into
 * the page script, and each message that comes back must carry it before its command is read.
 * Replies and events go the other way as JSON text, with one leading letter on a reply telling
 * success from rejection. The functions share no state, so the caller keeps the key.
 */
#include "shell/gtk/bridge_protocol.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <random>

namespace qp::shell::gtk {

namespace {

// Fills the whole span or returns false. Both sources may deliver fewer bytes than asked for,
// hence the loops, and a call interrupted by a signal is tried again. If getrandom fails, the
// device file starts over from the first byte.
bool fill_from_kernel(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const auto got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  if (filled == out.size()) return true;

  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  filled = 0;
  while (filled < out.size()) {
    const auto got = read(fd, out.data() + filled, out.size() - filled);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  close(fd);
  return filled == out.size();
}

bool same_key(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    // Differences are gathered over the full length instead of stopping at the first, so the time
    // taken does not tell how many leading characters matched.
    difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
  }
  return difference == 0;
}

std::string dump_safe(const nlohmann::json& value) {
  // Invalid UTF-8 is replaced; the default handler would throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string make_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  if (!fill_from_kernel(bytes)) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<std::uint8_t>(device());
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  key.reserve(bytes.size() * 2);
  for (const auto b : bytes) {
    // High half first: the byte 0xa7 becomes "a7".
    key.push_back(kHex[b >> 4]);
    key.push_back(kHex[b & 0x0f]);
  }
  return key;
}

std::expected<BridgeCall, std::string> parse_bridge_message(std::string_view body,
                                                            std::string_view key) {
  // Size and nesting are checked before the parser runs, since it would already have spent the
  // time and memory on the body.
  if (body.size() > kMaxBodyBytes) return std::unexpected("message too large");
  if (!json_nesting_within(body, kMaxNesting)) return std::unexpected("message nested too deeply");
  auto message = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) return std::unexpected("message is not JSON");
  if (!message.is_object()) return std::unexpected("message is not an object");

  const auto key_it = message.find("key");
  if (key_it == message.end() || !key_it->is_string()) {
    return std::unexpected("message carries no key");
  }
  // An empty expected key refuses every message; otherwise an empty key in the message would match
  // it.
  if (key.empty() || !same_key(key_it->get_ref<const std::string&>(), key)) {
    return std::unexpected("message carries the wrong key");
  }
  const auto cmd_it = message.find("cmd");
  if (cmd_it == message.end() || !cmd_it->is_string() ||
      cmd_it->get_ref<const std::string&>().empty()) {
    return std::unexpected("message names no command");
  }
  BridgeCall call{cmd_it->get<std::string>(), nlohmann::json::object()};
  if (const auto args_it = message.find("args"); args_it != message.end()) {
    call.args = std::move(*args_it);
  }
  return call;
}

bool is_own_page_uri(std::string_view uri) {
  if (!uri.starts_with(kOwnOrigin)) return false;
  const auto rest = uri.substr(kOwnOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::string page_uri(std::string_view record_url) {
  while (!record_url.empty() && record_url.front() == '/') record_url.remove_prefix(1);
  return std::string(kOwnOrigin) + "/" + std::string(record_url);
}

std::string bridge_script(std::string_view source, std::string_view key) {
  std::string script(source);
  // The literal brings its own quotes, so the placeholder stands bare in the source. Only its
  // first occurrence is replaced.
  const std::string literal = dump_safe(nlohmann::json(std::string(key)));
  if (const auto at = script.find(kKeyPlaceholder); at != std::string::npos) {
    script.replace(at, kKeyPlaceholder.size(), literal);
  }
  return script;
}

std::string event_dispatch_script(std::string_view event, const nlohmann::json& payload) {
  return "(function(){var q=window.__QUIBBLEPAD__;if(q)q.events.dispatch(" +
         dump_safe(nlohmann::json(std::string(event))) + "," + dump_safe(payload) + ");})();";
}

std::string encode_reply(const InvokeAnswer& answer) {
  return (answer.ok ? "r" : "j") + answer.json_text;
}

}  // namespace qp::shell::gtk
