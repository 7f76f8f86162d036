// The body a page posts to the shell: whatever it holds, the parser answers
// with a call or a reason, and a call it accepts is one the body really made
// (right key, a named command, the args as sent).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "shell/gtk/bridge_protocol.hpp"

namespace {

constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qp::fuzz::check;
  namespace gtk = qp::shell::gtk;
  const std::string_view body(reinterpret_cast<const char*>(data), size);

  auto call = gtk::parse_bridge_message(body, kKey);
  if (call) {
    check(!call->cmd.empty(), "an accepted call names a command");
    const auto message = nlohmann::json::parse(body, nullptr, false);
    check(message.is_object(), "an accepted body is a JSON object");
    check(message.value("key", std::string()) == kKey, "an accepted body carries the key");
    check(message["cmd"] == call->cmd, "the call's command is the body's");
    check(message.contains("args") ? message["args"] == call->args
                                   : call->args == nlohmann::json::object(),
          "the call's args are the body's (or {})");
    // What the shell does with the args of an accepted call: hand them to a
    // page again inside an event script, which must always be writable.
    const auto script = gtk::event_dispatch_script(call->cmd, call->args);
    check(script.starts_with("(function(){"), "an event script is a script");
  } else {
    check(!call.error().empty(), "a refusal gives its reason");
  }
  // The same body with no key configured is never accepted.
  check(!gtk::parse_bridge_message(body, "").has_value(), "no key accepts nothing");

  // Page addresses: whatever a record names, its page is one of the program's own.
  check(gtk::is_own_page_uri(gtk::page_uri(body)), "page_uri gives an own page", body);
  if (gtk::is_own_page_uri(body)) {
    check(body.starts_with(gtk::kOwnOrigin), "an own page starts with the own origin");
  }
  return 0;
}
