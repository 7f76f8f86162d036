// A page's command call as the dispatcher receives it: the input is the
// command's name, a newline, the calling window's label, a newline and the
// payload (JSON, or raw bytes when it is not JSON). Every argument reader is
// run on every key of the payload, then the call is dispatched against test
// doubles of every port, so no real process is signalled and no system
// setting is touched. Commands that run an external program (Wi-Fi power,
// capabilities, scan and join) are read but not dispatched: answering them
// would start a process per input.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "doubles/fake_display.hpp"
#include "doubles/fake_location.hpp"
#include "doubles/fake_processes.hpp"
#include "doubles/fake_sharing.hpp"
#include "doubles/fake_sound_output.hpp"
#include "doubles/fake_wifi.hpp"
#include "doubles/fake_workspace.hpp"
#include "doubles/fixed_memory.hpp"
#include "fuzz/fuzz_check.hpp"
#include "lib/dispatcher.hpp"
#include "platform/macos/display_services_brightness.hpp"
#include "shell/command_args.hpp"
#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"

namespace {

using nlohmann::json;
using qp::fuzz::check;

// Must name every command that handle_invoke takes, apart from those in kRunPrograms, because the
// target compares both lists with what the dispatcher accepts. The array size has to match the
// number of names: a larger one would leave empty entries, and an empty command name would then
// count as known.
constexpr std::array<std::string_view, 17> kDispatched = {
    "get_volume",     "set_volume",  "get_muted",  "set_muted",     "get_brightness",
    "set_brightness", "get_network", "get_memory", "list_apps",     "force_quit",
    "open_panel",     "hide_panel",  "fit_panel",  "open_settings", "show_welcome",
    "close_welcome",  "share_link"};
constexpr std::array<std::string_view, 5> kRunPrograms = {"get_wifi", "set_wifi", "capabilities",
                                                          "scan_networks", "join_network"};

std::chrono::system_clock::time_point fixed_now() {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(1'765'800'000'000));
}

// One set is built per input, so nothing a command changes in it reaches the next run. Members
// initialise in declaration order, so brightness must come after display, and ports after all the
// doubles it is given.
struct Doubles {
  Doubles() {
    processes.add(42).exe("/Applications/Notes.app/Contents/MacOS/Notes").memory(1000);
    processes.add(43).parent(42).exe("/usr/local/bin/helper");
    processes.add(700).user(0).exe("/usr/sbin/daemon");
    workspace.apps.push_back(
        qp::doubles::app(42, "Notes", "com.example.notes", "/Applications/Notes.app"));
  }
  qp::doubles::FakeProcesses processes;
  qp::doubles::FakeWifi wifi;
  qp::doubles::FakeLocation location;
  qp::doubles::FakeWorkspace workspace;
  qp::doubles::FakeSharing sharing;
  qp::doubles::FakeSoundOutput sound;
  qp::doubles::FakeEntryPoints display;
  qp::DisplayServicesBrightness brightness{display};
  qp::doubles::FixedMemory memory;
  qp::platform::Ports ports{
      .programs = {"/nonexistent/osascript", "/nonexistent/networksetup"},
      .sound = sound,
      .brightness = brightness,
      .memory = memory,
      .processes = processes,
      .wifi = wifi,
      .location = location,
      .workspace = workspace,
      .sharing = sharing,
  };
};

// dump() throws on a string that is not valid UTF-8, which makes it usable as the test; the text
// it returns is not needed.
bool is_utf8(const std::string& text) {
  try {
    static_cast<void>(json(text).dump());
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

bool listed(auto& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

// A refusal text must survive being sent to the page as a JSON string.
void check_refusal(const std::string& text, std::string_view command, std::string_view key) {
  const std::string prefix = qp::shell::argument_error_text(command, key, "");
  check(text.starts_with(prefix), "a refusal names the key and the command", text);
  try {
    static_cast<void>(json(text).dump());
  } catch (const json::exception& error) {
    qp::fuzz::broken("a refusal cannot be written as JSON", error.what());
  }
}

template <class T>
bool holds_integer(const json& value, T read) {
  // Fractions do not count as integers here, not even 3.0. The unsigned branch matters because a
  // number above the int64_t range would turn negative if fetched as signed. cmp_equal compares by
  // value across types, so a reader that cut 300 down to the uint8_t 44 would be caught.
  if (!value.is_number_integer()) return false;
  if (value.is_number_unsigned()) return std::cmp_equal(value.get<std::uint64_t>(), read);
  return std::cmp_equal(value.get<std::int64_t>(), read);
}

void read_every_way(const qp::shell::CommandCall& call, std::string_view command,
                    std::string_view key) {
  namespace shell = qp::shell;
  const json* object = std::get_if<json>(&call.payload);
  // Stays null for a raw payload, for JSON that is no object and for an absent key; a required
  // reader that succeeds in one of these cases breaks the check in expect.
  const json* value = nullptr;
  if (object != nullptr && object->is_object()) {
    if (auto it = object->find(key); it != object->end()) value = &*it;
  }
  // A successful read must match the payload; for a refusal only the text is checked, not whether
  // refusing was right.
  const auto expect = [&](const auto& read, auto&& holds) {
    if (read) {
      check(value != nullptr && holds(*value, *read), "a reader gives what the payload holds", key);
    } else {
      check_refusal(read.error(), command, key);
    }
  };
  expect(shell::arg_bool(call, command, key),
         [](const json& v, bool b) { return v.is_boolean() && v.get<bool>() == b; });
  expect(shell::arg_u8(call, command, key),
         [](const json& v, std::uint8_t n) { return holds_integer(v, n); });
  expect(shell::arg_i32(call, command, key),
         [](const json& v, std::int32_t n) { return holds_integer(v, n); });
  expect(shell::arg_u64(call, command, key),
         [](const json& v, std::uint64_t n) { return holds_integer(v, n); });
  // NaN is unequal to itself, so the d != d test lets a NaN through where plain equality would
  // fail.
  expect(shell::arg_f64(call, command, key),
         [](const json& v, double d) { return v.is_number() && (v.get<double>() == d || d != d); });
  expect(shell::arg_string(call, command, key),
         [](const json& v, const std::string& s) { return v.is_string() && v == s; });
  // Two of the variants differ only in case, so a reader that ignored case would return index 0
  // for "App" and fail the comparison.
  constexpr std::array<std::string_view, 3> kVariants = {"app", "process", "App"};
  expect(shell::arg_variant(call, command, key, kVariants),
         [&](const json& v, std::size_t i) { return i < kVariants.size() && v == kVariants[i]; });
  const auto optional = shell::arg_optional_string(call, command, key);
  if (optional) {
    // Success has two forms: a string that must equal the payload's, or nothing, which is right
    // only when the key is absent or null.
    check(
        *optional ? value != nullptr && *value == **optional : value == nullptr || value->is_null(),
        "an optional string is the payload's", key);
  } else {
    check_refusal(optional.error(), command, key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto first = input.find('\n');
  const auto second = first == input.npos ? input.npos : input.find('\n', first + 1);
  if (second == input.npos) return -1;  // not a call: keep it out of the corpus
  const std::string name(input.substr(0, first));
  // With the name "set_volume" and the label "panel", first is 10 and second is 16, so the label
  // is the 5 characters from index 11. The body may hold further newlines, since only the first
  // two split.
  const std::string label(input.substr(first + 1, second - first - 1));
  const std::string_view body = input.substr(second + 1);
  // Names and labels reach the dispatcher from parsed JSON: always UTF-8.
  if (!is_utf8(name) || !is_utf8(label)) return -1;

  qp::shell::Payload payload;
  // With exceptions off, a failed parse comes back as a discarded value, so an empty body also
  // ends up as raw bytes.
  if (auto parsed = json::parse(body, nullptr, false); !parsed.is_discarded()) {
    payload = std::move(parsed);
  } else {
    payload = qp::shell::RawPayload{std::vector<std::uint8_t>(body.begin(), body.end())};
  }

  const qp::AppState state{.panel = std::make_shared<qp::PanelState>(&fixed_now)};
  Doubles doubles;
  auto app = qp::shell::fake::FakeApp::create();
  for (const char* window : {"panel", "welcome", "settings"}) {
    app->add_window(window)->set_monitor(qp::shell::MonitorInfo{{0, 74}, {3024, 1890}, 2.0});
  }

  qp::shell::fake::RecordingResolver answer;
  auto call = qp::shell::fake::make_call(app, label, name, std::move(payload), answer);

  // These two are read whatever the payload holds, so the missing-key and raw-payload paths run
  // too.
  std::vector<std::string> keys = {"value", ""};
  if (const auto* object = std::get_if<json>(&call.payload); object && object->is_object()) {
    for (const auto& item : object->items()) keys.push_back(item.key());
  }
  for (const auto& key : keys) read_every_way(call, name, key);

  const bool known = listed(kDispatched, name) || listed(kRunPrograms, name);
  // This return has to stay ahead of handle_invoke. After it, known is true just for names in
  // kDispatched.
  if (listed(kRunPrograms, name)) return 0;
  const bool taken = qp::handle_invoke(doubles.ports, state, call);
  check(taken == known, "the dispatcher takes exactly the program's commands", name);
  if (!taken) {
    check(!answer.answered(), "a refused name is left for the shell to reject");
    return 0;
  }
  // This must precede the dereference below: check aborts on failure, so a reply is known to exist
  // there.
  check(answer.answer_count() == 1, "a command answers once", name);
  const auto reply = *answer.answer();
  check(!json::parse(reply.json_text, nullptr, false).is_discarded(), "an answer is a JSON text",
        reply.json_text);
  return 0;
}
