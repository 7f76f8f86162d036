/*
 * Serves the "event" and "window" modules, which pass page events to the application and act on
 * the calling page's window. Each handle() looks the command up in its module's route table and
 * settles the call's resolver once. The App is taken from the calling webview when it has one,
 * otherwise from attach(). Without an App, emissions are rejected, while window commands quietly
 * resolve. Event names go through valid_event_name() before they are used.
 */
#include "shell/facilities/core_modules.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "shell/app.hpp"
#include "shell/command_args.hpp"
#include "shell/invoke_router.hpp"

namespace qp::shell::facilities {

namespace {

// Gives, for example, "plugin:event|emit", the form used in the texts for unsupported commands.
std::string full_name(std::string_view module, std::string_view command) {
  return "plugin:" + std::string(module) + "|" + std::string(command);
}

std::expected<std::string, std::string> event_arg(const CommandCall& call, std::string_view key) {
  auto name = CallArgs(call).present_text(key);
  if (!name) return name;
  if (!valid_event_name(*name)) {
    return std::unexpected(
        std::string("event names may hold only letters, digits and \"-\", \"/\", \":\", \"_\""));
  }
  return name;
}

// Has no failure path: an absent payload, or arguments that are not an object, become JSON null,
// and the event is still sent. The value is copied out of the call.
nlohmann::json payload_arg(const CommandCall& call) {
  const auto* json = std::get_if<nlohmann::json>(&call.payload);
  if (json == nullptr || !json->is_object()) return nullptr;
  const auto it = json->find("payload");
  return it == json->end() ? nlohmann::json() : *it;
}

class EventModule final : public Facility {
 public:
  std::string_view module() const override { return "event"; }
  void attach(std::shared_ptr<App> app) override { app_ = std::move(app); }

  void handle(std::string_view command, CommandCall call) override;
  bool serves(std::string_view command) const override;

 private:
  // The page keeps its own listeners (they go away with the page); an
  // emission is delivered to every page, which hands it to them.
  void listen(CommandCall& call) {
    // Nothing is registered here; the name is still checked so that the page learns of a bad one
    // when it subscribes, not by silence later.
    auto name = event_arg(call, "event");
    if (!name) return call.resolver.reject(name.error());
    call.resolver.resolve("null");
  }

  void emit(CommandCall& call) { send(call, false); }
  void emit_to(CommandCall& call) { send(call, true); }

  // Shared by both emissions. The name is checked before the App is looked up, so a bad name gives
  // the same error whether or not the application is running. The target is required only when
  // to_target is set.
  void send(CommandCall& call, bool to_target) {
    auto name = event_arg(call, "event");
    if (!name) return call.resolver.reject(name.error());
    auto app = app_of(call);
    if (!app) return call.resolver.reject(std::string("the application is not running"));
    ShellResult<void> sent;
    if (!to_target) {
      sent = app->emit(*name, payload_arg(call));
    } else {
      auto target = CallArgs(call).present_text("target");
      if (!target) return call.resolver.reject(target.error());
      sent = app->emit_to(*target, *name, payload_arg(call));
    }
    if (!sent) return call.resolver.reject(sent.error().message);
    call.resolver.resolve("null");
  }

  using Command = void (EventModule::*)(CommandCall&);
  static const CommandRoute<Command> kCommands[];

  // May return null: when the webview has no App and attach() has not supplied one. Callers must
  // test the result.
  std::shared_ptr<App> app_of(const CommandCall& call) const {
    if (call.webview && call.webview->app) return call.webview->app;
    return app_;
  }
  std::shared_ptr<App> app_;
};

// Unlike EventModule, a call with nothing to act on (no App, no webview or no window found)
// succeeds with null; a reject means an unknown command or a failed window action.
class WindowModule final : public Facility {
 public:
  std::string_view module() const override { return "window"; }
  void attach(std::shared_ptr<App> app) override { app_ = std::move(app); }

  bool serves(std::string_view command) const override {
    return route_of(kCommands, command) != nullptr;
  }

  void handle(std::string_view command, CommandCall call) override {
    const auto* run = route_of(kCommands, command);
    if (run == nullptr) return call.resolver.reject(unsupported_text(full_name(module(), command)));
    auto app = call.webview && call.webview->app ? call.webview->app : app_;
    // The App alone is not enough: the webview supplies the label of the window to act on.
    if (!app || !call.webview) return call.resolver.resolve("null");
    // A page moves only its own window, whatever label it names.
    const auto window = app->find_window(call.webview->window_label);
    if (!window) return call.resolver.resolve("null");
    const auto done = (*run)(*window);
    if (!done) return call.resolver.reject(done.error().message);
    call.resolver.resolve("null");
  }

 private:
  using Command = ShellResult<void> (*)(Window&);
  // These handlers need only the window, so they are captureless lambdas converted to plain
  // function pointers, and the table can be constexpr inside the class.
  static constexpr CommandRoute<Command> kCommands[] = {
      {"start_dragging", [](Window& window) { return window.start_dragging(); }},
      {"internal_toggle_maximize", [](Window& window) { return window.toggle_maximize(); }},
  };

  std::shared_ptr<App> app_;
};

// "unlisten" shares listen() because the shell holds no listener to remove; both just check the
// event name.
const CommandRoute<EventModule::Command> EventModule::kCommands[] = {
    {"listen", &EventModule::listen},
    {"unlisten", &EventModule::listen},
    {"emit", &EventModule::emit},
    {"emit_to", &EventModule::emit_to},
};

void EventModule::handle(std::string_view command, CommandCall call) {
  if (const auto* run = route_of(kCommands, command)) return (this->**run)(call);
  call.resolver.reject(unsupported_text(full_name(module(), command)));
}

bool EventModule::serves(std::string_view command) const {
  return route_of(kCommands, command) != nullptr;
}

}  // namespace

// The length limit counts bytes and includes 256. "tab/3:open" passes, "tab 3" fails on the space.
// The cast is needed because isalnum() is undefined for a negative char.
bool valid_event_name(std::string_view name) {
  return !name.empty() && name.size() <= 256 && std::ranges::all_of(name, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '/' || c == ':' ||
           c == '_';
  });
}

// The modules start without an App; until attach() is called they rely on the one of the calling
// webview.
std::unique_ptr<Facility> make_event_module() { return std::make_unique<EventModule>(); }
std::unique_ptr<Facility> make_window_module() { return std::make_unique<WindowModule>(); }

}  // namespace qp::shell::facilities
