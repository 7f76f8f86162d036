// The "positioner" module: the tray icon's last rectangle (the slot shared
// with the tray handler) and moving the calling window to a named place.
#include "shell/app.hpp"
#include "shell/command_args.hpp"
#include "shell/facilities/facilities.hpp"
#include "shell/facilities/window_placement.hpp"
#include "shell/invoke_router.hpp"
#include "shell/positioner.hpp"

namespace qp::shell::facilities {

namespace {

// {"x","y"} or {"width","height"}, optionally wrapped as {"Physical": {...}}.
std::optional<std::pair<double, double>> pair_of(const nlohmann::json& value, const char* first,
                                                 const char* second) {
  // With "x" and "y", {"Physical": {"x": 10, "y": 20}} and {"x": 10, "y": 20} both give {10, 20}.
  // A value that is no object, or a member that is missing or not a number, gives nullopt, and the
  // caller words the error.
  const nlohmann::json* inner = &value;
  if (value.is_object() && value.contains("Physical")) inner = &value.at("Physical");
  if (!inner->is_object()) return std::nullopt;
  const auto a = inner->find(first);
  const auto b = inner->find(second);
  if (a == inner->end() || b == inner->end() || !a->is_number() || !b->is_number()) {
    return std::nullopt;
  }
  return std::pair{a->get<double>(), b->get<double>()};
}

class PositionerFacility final : public Facility {
 public:
  std::string_view module() const override { return "positioner"; }
  void attach(std::shared_ptr<App> app) override { app_ = std::move(app); }

  bool serves(std::string_view command) const override {
    // Searches the same table as handle, so the two cannot disagree about a command.
    return route_of(kCommands, command) != nullptr;
  }

  void handle(std::string_view command, CommandCall call) override {
    // The calling webview's own app comes first; the attached one stands in when there is no
    // webview or it has no app. The local shared_ptr keeps the app alive while the command runs.
    auto app = call.webview && call.webview->app ? call.webview->app : app_;
    if (!app) return call.resolver.reject(std::string("the application is not running"));
    if (const auto* run = route_of(kCommands, command)) return (*run)(*app, call);
    call.resolver.reject(unsupported_text(call.name));
  }

 private:
  static void set_tray_icon_state(App& app, CommandCall& call) {
    const CallArgs args(call);
    auto position = args.present("position");
    if (!position) return call.resolver.reject(position.error());
    auto size = args.present("size");
    if (!size) return call.resolver.reject(size.error());
    // Both values are checked before anything is stored, so a bad size leaves the earlier
    // rectangle as it was.
    const auto xy = pair_of(**position, "x", "y");
    const auto wh = pair_of(**size, "width", "height");
    if (!xy) return call.resolver.reject(wrong_kind_text(call.name, "position", "{x, y}"));
    if (!wh) return call.resolver.reject(wrong_kind_text(call.name, "size", "{width, height}"));
    app.tray_rect_state().store(TrayRect{xy->first, xy->second, wh->first, wh->second});
    call.resolver.resolve("null");
  }

  // Shared by both move commands: the name becomes a Placement, place() works out the corner,
  // constrain() may correct it, and set_position applies it. A failing step rejects and returns at
  // once, so the call is answered a single time.
  static void move(App& app, CommandCall& call, bool constrained) {
    auto name = CallArgs(call).present_text("position");
    if (!name) return call.resolver.reject(name.error());
    const auto placement = placement_named(*name);
    if (!placement) return call.resolver.reject("unknown window position: " + *name);
    const auto window =
        call.webview ? app.find_window(call.webview->window_label) : std::shared_ptr<Window>();
    // A call without a webview, or whose label finds no window, counts as success: there is
    // nothing to move.
    if (!window) return call.resolver.resolve("null");

    // The constrained variant does not take this way, because constrain() needs the target before
    // the window moves.
    if (*placement == Placement::TrayCenter && !constrained) {
      auto moved = move_window_to_tray(*window, app.tray_rect_state());
      if (!moved) return call.resolver.reject(moved.error().message);
      return call.resolver.resolve("null");
    }
    const auto monitor = window->current_monitor();
    const auto size = window->outer_size();
    if (!size) return call.resolver.reject(size.error().message);
    auto target = place(*placement, *size, monitor, app.tray_rect_state().load());
    if (!target) return call.resolver.reject(target.error());
    if (constrained) {
      // For the nine monitor places place() has already failed without a monitor. This catches the
      // tray places, which need none until they are constrained.
      if (!monitor) return call.resolver.reject(std::string(kNoMonitorForWindow));
      *target = constrain(*target, *size, *monitor);
    }
    auto moved = window->set_position(*target);
    if (!moved) return call.resolver.reject(moved.error().message);
    call.resolver.resolve("null");
  }

  using Command = void (*)(App&, CommandCall&);
  // Lambdas without captures convert to plain function pointers, so both move commands fit the
  // table with their flag fixed.
  static constexpr CommandRoute<Command> kCommands[] = {
      {"set_tray_icon_state", &set_tray_icon_state},
      {"move_window", [](App& app, CommandCall& call) { move(app, call, false); }},
      {"move_window_constrained", [](App& app, CommandCall& call) { move(app, call, true); }},
  };

  // Null until attach is called and again after attach(nullptr); handle tests for it before
  // running a command.
  std::shared_ptr<App> app_;
};

}  // namespace

std::unique_ptr<Facility> make_positioner() { return std::make_unique<PositionerFacility>(); }

}  // namespace qp::shell::facilities
