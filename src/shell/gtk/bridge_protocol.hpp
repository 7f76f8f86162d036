// The page <-> shell protocol: the per-run invoke key, the body a page posts
// for a command call, the reply text, the event-dispatch script and the
// check that a page is one of the program's own.
#pragma once

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/command_call.hpp"
#include "shell/json_nesting.hpp"

namespace qp::shell::gtk {

inline constexpr std::string_view kSchemeName = "quibblepad";
inline constexpr std::string_view kOwnOrigin = "quibblepad://localhost";
inline constexpr std::string_view kMessageHandlerName = "quibblepad";
inline constexpr std::string_view kKeyPlaceholder = "__QP_INVOKE_KEY__";

// Larger bodies, or JSON nested deeper than this, are refused unread. The
// pages' largest messages (a store save of the settings or progress
// envelope, an HTTP request body) are a few kilobytes; a mebibyte leaves room
// and keeps any message from holding the main thread in the parser for long.
inline constexpr std::size_t kMaxBodyBytes = 1024u * 1024u;
inline constexpr int kMaxNesting = kMaxJsonNesting;

// 32 hexadecimal digits from the kernel's random source.
std::string make_invoke_key();

struct BridgeCall {
  std::string cmd;
  nlohmann::json args;
};

// A body is the JSON text {"key": <this run's key>, "cmd": <name>, "args": <any>}
// ("args" may be left out and counts as {}). Anything else is refused with
// the reason.
std::expected<BridgeCall, std::string> parse_bridge_message(std::string_view body,
                                                            std::string_view key);

// True for pages served from the program's own scheme and host.
bool is_own_page_uri(std::string_view uri);

// "quibblepad://localhost/" + the record's URL ("index.html?window=welcome").
std::string page_uri(std::string_view record_url);

// The page script with this run's key in place of its placeholder.
std::string bridge_script(std::string_view source, std::string_view key);

// window.__QUIBBLEPAD__.events.dispatch(<event>, <payload>) as a script.
std::string event_dispatch_script(std::string_view event, const nlohmann::json& payload);

// The text the page script settles its promise from: "r" + success JSON text,
// or "j" + rejection JSON value.
std::string encode_reply(const InvokeAnswer& answer);

}  // namespace qp::shell::gtk
