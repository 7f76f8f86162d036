// The in-memory shell: a shell::App with no display, holding windows by
// label, emitted events, the tray, exit requests and an ordered log of
// operations. It is the tests' double of the shell and qp-invoke's headless
// shell (the library qp_shell_memory).
//
//   auto app = qp::shell::fake::FakeApp::create();
//   auto panel = app->add_window("panel");        // a FakeWindow, hidden, at 0,0, size 0x0
//   panel->set_monitor(MonitorInfo{{0, 74}, {3024, 1890}, 2.0});
//   qp::show_panel(app);                          // code under test takes the AppHandle
//   EXPECT_TRUE(panel->visible());
//   EXPECT_EQ(app->emitted().size(), 1u);
//
// The app log holds, in call order, the app's own operations and those of its
// windows ("panel.show", "panel.set_position 24,74", see fake_window.hpp):
//   "set_activation_policy regular|accessory|prohibited", "decode_png",
//   "build_tray_icon", "emit_to <target> <event>", "emit <event>",
//   "request_exit <code>", "run_on_main_thread", "set_clipboard_text",
//   "show_notice <id>", "close_notice <id>".
// fail("<operation>") makes one of the app's operations fail from then on
// (set_activation_policy, decode_png, build_tray_icon, emit_to, emit,
// run_on_main_thread, set_clipboard_text, show_notice); a failed operation is
// still logged and records nothing.
//
// run_on_main_thread runs the task at once on the calling thread. runtime() is
// a real shell::Runtime, created on first use (or one whose sleeps count the
// test's own time, after use_manual_time()); call shutdown_runtime() at the
// end of a test that spawned tasks (it must not be called from a task). tray_rect_state() is the
// app's own slot. build_tray_icon reports the icon embedded in an XEmbed tray
// at once (spec.on_hosts with xembed true) unless set_tray_embeds(false), for a
// desktop without a tray; a test then calls the kept handler itself. decode_png reads the size from
// the PNG header and gives a zeroed RGBA image of that size; anything that is not a PNG is an
// error.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/double/fake_window.hpp"
#include "shell/double/manual_time_runtime.hpp"
#include "shell/double/operation_log.hpp"
#include "shell/runtime.hpp"

namespace qp::shell::fake {

struct EmittedEvent {
  std::optional<std::string> target;  // nothing for emit() to every webview
  std::string event;
  nlohmann::json payload;
};

class FakeApp final : public App, public std::enable_shared_from_this<FakeApp> {
 public:
  static std::shared_ptr<FakeApp> create();
  ~FakeApp() override;

  // ---- windows ----
  // Adds (or replaces) the window with this label.
  std::shared_ptr<FakeWindow> add_window(const std::string& label);
  void remove_window(std::string_view label);
  // The fake window with this label, or nullptr.
  std::shared_ptr<FakeWindow> window(std::string_view label) const;

  // ---- shell::App ----
  std::shared_ptr<Window> find_window(std::string_view label) override;
  std::vector<std::shared_ptr<Window>> windows() override;
  ShellResult<void> emit_to(std::string_view target, std::string_view event,
                            const nlohmann::json& payload) override;
  ShellResult<void> emit(std::string_view event, const nlohmann::json& payload) override;
  void request_exit(int code) override;
  ShellResult<void> run_on_main_thread(std::function<void()> task) override;
  bool on_main_thread() const override;
  Runtime& runtime() override;
  TrayRectSlot& tray_rect_state() override { return tray_slot_; }
  ShellResult<void> set_activation_policy(ActivationPolicy policy) override;
  ShellResult<RgbaImage> decode_png(std::span<const std::uint8_t> png) override;
  ShellResult<void> build_tray_icon(TraySpec spec) override;
  ShellResult<void> set_clipboard_text(std::string text) override;
  ShellResult<void> show_notice(NoticeSpec spec) override;
  void close_notice(std::string_view id) override;

  // ---- set-up by tests ----
  void fail(std::string_view operation);
  void succeed(std::string_view operation);
  void set_on_main_thread(bool on_main);
  void set_tray_embeds(bool embeds);

  // ---- observation by tests ----
  std::vector<EmittedEvent> emitted() const;
  std::vector<int> exit_requests() const;
  std::optional<ActivationPolicy> activation_policy() const;
  // What the last successful build_tray_icon was given, handlers included.
  std::optional<TraySpec> tray() const;
  // The text last put on the clipboard, if any.
  std::optional<std::string> clipboard_text() const;
  // The notice of this id as first shown (handlers included), and whether it
  // is shown now; nothing when it never was.
  std::optional<NoticeSpec> notice(std::string_view id) const;
  bool notice_shown(std::string_view id) const;
  std::vector<std::string> log() const { return log_->entries(); }
  void clear_log() { log_->clear(); }
  const std::shared_ptr<OperationLog>& operation_log() const { return log_; }

  // Stops and discards the runtime: its threads end, and tasks still waiting
  // are dropped with what they hold. A later runtime() starts a fresh one.
  void shutdown_runtime();
  // From the next runtime() on, the runtime's sleeps wait for the test to
  // move the time on (manual_time().advance) instead of the clock.
  void use_manual_time();
  // The runtime, which use_manual_time() made a ManualTimeRuntime.
  ManualTimeRuntime& manual_time();

 private:
  FakeApp();
  bool record(std::string_view operation, std::string entry) const;

  std::shared_ptr<OperationLog> log_ = std::make_shared<OperationLog>();
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<FakeWindow>, std::less<>> windows_;
  std::set<std::string, std::less<>> failing_;
  std::vector<EmittedEvent> emitted_;
  std::vector<int> exit_requests_;
  std::optional<ActivationPolicy> policy_;
  std::optional<TraySpec> tray_;
  std::optional<std::string> clipboard_text_;
  std::map<std::string, std::pair<NoticeSpec, bool>, std::less<>> notices_;  // shown?
  bool on_main_thread_ = true;
  bool tray_embeds_ = true;
  TrayRectSlot tray_slot_;
  std::mutex runtime_mutex_;
  std::unique_ptr<Runtime> runtime_;
  bool manual_time_ = false;
};

}  // namespace qp::shell::fake
