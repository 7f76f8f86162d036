/*
 * Looks up a call's command by name in one table and runs the function of its row. A row either
 * returns an Answer, which is passed to the call's resolver at once, or takes the whole call and
 * sees to the answer itself, often in a task on the app's runtime. Small adapters turn typed
 * outcomes into JSON text or a rejection value, so that the rows stay short. Window, share and
 * scan commands also use the shared state.
 */
#include "lib/dispatcher.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <variant>

#include "commands/brightness.hpp"
#include "commands/capabilities.hpp"
#include "commands/force_quit.hpp"
#include "commands/memory.hpp"
#include "commands/running_apps.hpp"
#include "commands/volume.hpp"
#include "commands/wifi_power.hpp"
#include "errors/command_error.hpp"
#include "lib/panel_fit.hpp"
#include "lib/window_commands.hpp"
#include "network/current_network.hpp"
#include "network/join.hpp"
#include "network/scan.hpp"
#include "network/wifi_interface.hpp"
#include "share/share_link.hpp"
#include "shell/command_args.hpp"
#include "shell/runtime.hpp"

namespace qp {

namespace {

using shell::CallArgs;
using shell::CommandCall;

// What a command acts on besides its call.
struct Context {
  // Both members are references, so a Context is good only while the objects given to
  // handle_invoke live.
  const platform::Ports& ports;
  const AppState& state;
};

// A command's answer: the JSON text it resolves with, or the value it is
// rejected with.
using Answer = std::expected<std::string, nlohmann::json>;

// The plain json type sorts its keys, but "kind" sorts before "message", so the order stays the
// same.
Answer rejected(const CommandError& error) {
  return std::unexpected(nlohmann::json(command_error_to_json(error)));
}

// A command without a value resolves with the JSON text null.
Answer answer(const std::expected<void, CommandError>& outcome) {
  if (!outcome) return rejected(outcome.error());
  return "null";
}

Answer answer(const std::expected<bool, CommandError>& outcome) {
  if (!outcome) return rejected(outcome.error());
  return *outcome ? "true" : "false";
}

// Decimal digits are already valid JSON text, so no JSON value is built: level 75 becomes "75".
std::string level_digits(std::uint8_t level) { return std::to_string(unsigned{level}); }

Answer answer(const std::expected<std::uint8_t, CommandError>& outcome) {
  if (!outcome) return rejected(outcome.error());
  return level_digits(*outcome);
}

template <class Record>
Answer record_answer(const std::expected<Record, CommandError>& outcome) {
  // Record needs a to_json() member. Even a successful outcome can end as a rejection here, when
  // result_text cannot write the record.
  if (!outcome) return rejected(outcome.error());
  return result_text(outcome->to_json());
}

// The body's answer for an argument that was read, or the reader's complaint.
template <class T, class Body>
Answer with(const shell::ArgRead<T>& argument, Body body) {
  // The body does not run when the argument could not be read. The reader's error becomes the
  // rejection value itself, without the kind and message that a CommandError gets.
  if (!argument) return std::unexpected(nlohmann::json(argument.error()));
  return answer(body(*argument));
}

// Runs a window command when the call has an application; answers null either way.
template <class Body>
Answer on_app(const CallArgs& args, Body body) {
  // Without an application the body is skipped and the call still resolves, so null does not prove
  // that a window command ran.
  if (const auto app = args.app()) body(app);
  return "null";
}

Answer list_apps_answer(const Context& c) {
  auto apps = list_apps(c.ports);
  if (!apps) return rejected(apps.error());
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // Keeps the order of list_apps. The array is written in one go, so one entry with text that is
  // not UTF-8 rejects the whole list.
  for (const auto& app : *apps) list.push_back(to_json(app));
  return result_text(list);
}

Answer fit_panel_answer(const Context& c, const CallArgs& args) {
  // Width is read before height, so when both are bad the caller hears of the width. Both are
  // checked before the application is looked for, so bad arguments are rejected even without one.
  const auto width = args.f64("width");
  if (!width) return std::unexpected(nlohmann::json(width.error()));
  const auto height = args.f64("height");
  if (!height) return std::unexpected(nlohmann::json(height.error()));
  return on_app(
      args, [&](const shell::AppHandle& app) { fit_panel(app, *c.state.panel, *width, *height); });
}

// Hands the whole call to a detached task on the app's runtime; the task
// reads its own arguments and answers.
template <class Task>
void in_background(const Context& c, CommandCall& call, Task task) {
  // The handle is fetched before the call is moved into the task, since it is read from the call.
  // Without one the call is rejected here and the task is never made.
  const auto app = shell::arg_app_handle(call);
  if (!app) return call.resolver.reject(nlohmann::json("no application to run the command on"));
  // From here on the caller's call is moved from, and its resolver belongs to the task.
  app->runtime().spawn(task(std::move(call), c.ports));
}

// A command answered at once from its arguments, or one that takes the call
// and answers it itself (later, perhaps, from another thread).
using AnswersAtOnce = Answer (*)(const Context&, const CallArgs&);
using TakesTheCall = void (*)(const Context&, CommandCall&);

struct CommandRow {
  std::string_view name;
  std::string_view arguments;  // as qp-invoke --help shows them
  // The signature of a row's function decides which alternative it becomes. Row lambdas must
  // capture nothing, as only such lambdas convert to function pointers; what they need comes in
  // through the Context.
  std::variant<AnswersAtOnce, TakesTheCall> run;
};

// A new command needs only a row here, which also puts it in command_summaries. Names must be
// unique, because the lookup stops at the first match.
constexpr CommandRow kCommands[] = {
    {"get_volume", "",
     [](const Context& c, const CallArgs&) { return answer(get_volume(c.ports.sound)); }},
    {"set_volume", R"({"value": 0..255})",
     [](const Context& c, const CallArgs& args) {
       // The reader takes 0..255 and set_volume does the limiting, so a value of 200 sets 100 and
       // is not rejected.
       return with(args.u8("value"), [&](std::uint8_t v) { return set_volume(c.ports.sound, v); });
     }},
    {"get_muted", "",
     [](const Context& c, const CallArgs&) { return answer(get_muted(c.ports.sound)); }},
    {"set_muted", R"({"muted": true|false})",
     [](const Context& c, const CallArgs& args) {
       return with(args.boolean("muted"),
                   [&](bool muted) { return set_muted(c.ports.sound, muted); });
     }},
    {"get_brightness", "",
     [](const Context& c, const CallArgs&) { return answer(get_brightness(c.ports.brightness)); }},
    {"set_brightness", R"({"value": 0..255})",
     [](const Context& c, const CallArgs& args) {
       return with(args.u8("value"),
                   [&](std::uint8_t v) { return set_brightness(c.ports.brightness, v); });
     }},
    {"get_wifi", "", [](const Context& c, const CallArgs&) { return answer(get_wifi(c.ports)); }},
    {"set_wifi", R"({"enabled": true|false})",
     [](const Context& c, const CallArgs& args) {
       return with(args.boolean("enabled"),
                   [&](bool enabled) { return set_wifi(c.ports, enabled); });
     }},
    {"get_network", "",
     [](const Context& c, const CallArgs&) {
       return record_answer(network::get_network(c.ports));
     }},
    {"scan_networks", "",
     [](const Context& c, CommandCall& call) {
       // The slot's shared pointer is captured by copy, so the lambda holds its own share of the
       // slot, not a reference into the state.
       in_background(
           c, call, [slot = c.state.location_manager](CommandCall taken, const platform::Ports& p) {
             return network::scan_networks_task(std::move(taken), p, slot);
           });
     }},
    {"join_network", R"({"ssid": text, "password": text|null (optional)})",
     [](const Context& c, CommandCall& call) {
       in_background(c, call, network::join_network_task);
     }},
    {"get_memory", "",
     [](const Context& c, const CallArgs&) { return record_answer(get_memory(c.ports.memory)); }},
    {"list_apps", "", [](const Context& c, const CallArgs&) { return list_apps_answer(c); }},
    {"force_quit",
     R"({"pid": int32, "kind": "app"|"process", "bundleId": text, "startedAt": uint64, "path": text (optional)})",
     [](const Context& c, CommandCall& call) { force_quit_command(call, c.ports); }},
    {"capabilities", "",
     [](const Context& c, CommandCall& call) {
       // The probe refers to the caller's Ports and not to a copy, so that object must live as
       // long as the probe may be called.
       in_background(c, call, [](CommandCall taken, const platform::Ports& ports) {
         return capabilities_task(std::move(taken), system_probes(ports, [&ports] {
                                    return network::wifi_interface(ports).has_value();
                                  }));
       });
     }},
    {"open_panel", "",
     [](const Context& c, const CallArgs& args) {
       return on_app(args, [&](const shell::AppHandle& app) { open_panel(app, *c.state.panel); });
     }},
    {"hide_panel", "",
     [](const Context&, const CallArgs& args) { return on_app(args, hide_panel); }},
    {"fit_panel", R"({"width": number, "height": number})", fit_panel_answer},
    {"open_settings", "",
     [](const Context&, const CallArgs& args) { return on_app(args, open_settings); }},
    {"show_welcome", "",
     [](const Context&, const CallArgs& args) { return on_app(args, show_welcome); }},
    {"close_welcome", "",
     [](const Context&, const CallArgs& args) { return on_app(args, close_welcome); }},
    {"share_link", R"({"url": text, "x": number, "y": number, "width": number, "height": number})",
     [](const Context& c, CommandCall& call) {
       share_link_command(call, c.ports, c.state.share_picker);
     }},
};

// Settles the resolver exactly once, by resolving or by rejecting.
void reply(shell::Resolver& resolver, Answer answer) {
  if (answer) {
    resolver.resolve(std::move(*answer));
  } else {
    resolver.reject(answer.error());
  }
}

}  // namespace

std::expected<std::string, nlohmann::json> result_text(const nlohmann::ordered_json& result) {
  try {
    return result.dump();
  } catch (const nlohmann::json::exception& error) {
    // Caught here so that unwritable text rejects the call and does not throw through the
    // dispatcher. The value is a plain JSON string, not an object with a kind.
    return std::unexpected(nlohmann::json(error.what()));
  }
}

void respond_level(shell::Resolver& resolver, std::expected<std::uint8_t, nlohmann::json> level) {
  // The error is already a JSON value and goes out unwrapped; a level gets the same digits as in a
  // table command's answer.
  if (!level) return reply(resolver, std::unexpected(std::move(level.error())));
  reply(resolver, level_digits(*level));
}

std::vector<CommandSummary> command_summaries() {
  std::vector<CommandSummary> out;
  // The copied views point at string literals, so the summaries stay valid for the whole run.
  for (const auto& row : kCommands) out.push_back({row.name, row.arguments});
  return out;
}

bool handle_invoke(const platform::Ports& ports, const AppState& state, CommandCall& call) {
  // A linear search for the exact name, case included.
  const auto row = std::ranges::find(kCommands, std::string_view(call.name), &CommandRow::name);
  // Returns before anything touches the call, so the shell can still answer it.
  if (row == std::ranges::end(kCommands)) return false;
  const Context context{ports, state};
  if (const auto* at_once = std::get_if<AnswersAtOnce>(&row->run)) {
    reply(call.resolver, (*at_once)(context, CallArgs(call)));
  } else {
    // The function may have moved the call away, so nothing after this line may use it.
    std::get<TakesTheCall>(row->run)(context, call);
  }
  // True means the command was found, even if its answer was a rejection or is still to come.
  return true;
}

}  // namespace qp
