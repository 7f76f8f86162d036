/*
 * An in-memory application that carries out the shell's operations by storing what it was given,
 * so that a caller can read it back. An operation first goes through record, which logs it and
 * tells whether it was set to fail; a failing one returns an error and leaves the stored state as
 * it was. That state is guarded by mutex_, while the lazily made runtime has a lock of its own.
 * Choose manual time before anything asks for the runtime, since the choice is read only when one
 * is created.
 */
#include "shell/double/fake_app.hpp"

#include <array>
#include <cstring>

namespace qp::shell::fake {

namespace {

std::string_view policy_name(ActivationPolicy policy) {
  switch (policy) {
    case ActivationPolicy::Regular:
      return "regular";
    case ActivationPolicy::Accessory:
      return "accessory";
    case ActivationPolicy::Prohibited:
      return "prohibited";
  }
  // Reached only by a value outside the enumerators.
  return "unknown";
}

// Needs at least four bytes. Each is widened before the shift, so a top byte of 0x80 or more does
// not overflow a signed int; 00 00 01 00 gives 256.
std::uint32_t big_endian_u32(std::span<const std::uint8_t> bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

}  // namespace

FakeApp::FakeApp() = default;

std::shared_ptr<FakeApp> FakeApp::create() { return std::shared_ptr<FakeApp>(new FakeApp()); }

FakeApp::~FakeApp() {
  // The last handle may be dropped by a task on one of the runtime's own
  // workers, which cannot join itself; the runtime is then left to the process.
  if (runtime_ && runtime_->io().get_executor().running_in_this_thread()) {
    // Gives up ownership without destroying, so the member's destructor finds nothing to join. On
    // any other thread the runtime is destroyed in the usual way.
    static_cast<void>(runtime_.release());
  }
}

// Returns true when the operation must fail. The entry is logged first, so failed attempts show in
// the log too. It takes mutex_ itself, which is why callers lock only after it returns.
bool FakeApp::record(std::string_view operation, std::string entry) const {
  log_->add(std::move(entry));
  std::lock_guard lock(mutex_);
  return failing_.contains(operation);
}

std::shared_ptr<FakeWindow> FakeApp::add_window(const std::string& label) {
  // The window writes to the application's own log, so the entries of both stand in one order. A
  // label already in use gets the new window; holders of the old one keep it alive.
  auto window = std::make_shared<FakeWindow>(label, log_);
  std::lock_guard lock(mutex_);
  windows_[label] = window;
  return window;
}

void FakeApp::remove_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (const auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
}

std::shared_ptr<FakeWindow> FakeApp::window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::shared_ptr<Window> FakeApp::find_window(std::string_view label) { return window(label); }

std::vector<std::shared_ptr<Window>> FakeApp::windows() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Window>> out;
  for (const auto& [_, window] : windows_) out.push_back(window);
  return out;
}

ShellResult<void> FakeApp::emit_to(std::string_view target, std::string_view event,
                                   const nlohmann::json& payload) {
  if (record("emit_to", "emit_to " + std::string(target) + " " + std::string(event))) {
    return std::unexpected(ShellError{"emit_to failed"});
  }
  std::lock_guard lock(mutex_);
  emitted_.push_back({std::string(target), std::string(event), payload});
  return {};
}

ShellResult<void> FakeApp::emit(std::string_view event, const nlohmann::json& payload) {
  if (record("emit", "emit " + std::string(event))) {
    return std::unexpected(ShellError{"emit failed"});
  }
  std::lock_guard lock(mutex_);
  // No target marks an event sent to everyone, as opposed to one from emit_to.
  emitted_.push_back({std::nullopt, std::string(event), payload});
  return {};
}

void FakeApp::request_exit(int code) {
  // The result is ignored: an exit request has no way to report failure, so it is stored either
  // way.
  record("request_exit", "request_exit " + std::to_string(code));
  std::lock_guard lock(mutex_);
  exit_requests_.push_back(code);
}

ShellResult<void> FakeApp::run_on_main_thread(std::function<void()> task) {
  if (record("run_on_main_thread", "run_on_main_thread")) {
    return std::unexpected(ShellError{"run_on_main_thread failed"});
  }
  // Runs at once on the calling thread, before this returns, whatever on_main_thread says. No lock
  // is held, so the task may call back into the application.
  task();
  return {};
}

bool FakeApp::on_main_thread() const {
  std::lock_guard lock(mutex_);
  return on_main_thread_;
}

Runtime& FakeApp::runtime() {
  // The lock makes concurrent first calls share one runtime. After shutdown_runtime the next call
  // creates a new one.
  std::lock_guard lock(runtime_mutex_);
  if (!runtime_) {
    if (manual_time_) {
      runtime_ = std::make_unique<ManualTimeRuntime>();
    } else {
      runtime_ = std::make_unique<Runtime>();
    }
  }
  return *runtime_;
}

void FakeApp::use_manual_time() {
  std::lock_guard lock(runtime_mutex_);
  manual_time_ = true;
}

// Creates the runtime if there is none yet. If an ordinary one already exists, the reference cast
// throws std::bad_cast.
ManualTimeRuntime& FakeApp::manual_time() { return dynamic_cast<ManualTimeRuntime&>(runtime()); }

void FakeApp::shutdown_runtime() {
  // Moved out under the lock but destroyed after it is released, so that whatever the dropped
  // tasks run while being destroyed can take the lock again.
  std::unique_ptr<Runtime> runtime;
  {
    std::lock_guard lock(runtime_mutex_);
    runtime = std::move(runtime_);
  }
  // Destroying it drops the waiting tasks, and with them the handles they hold.
  runtime.reset();
}

ShellResult<void> FakeApp::set_activation_policy(ActivationPolicy policy) {
  if (record("set_activation_policy",
             "set_activation_policy " + std::string(policy_name(policy)))) {
    return std::unexpected(ShellError{"set_activation_policy failed"});
  }
  std::lock_guard lock(mutex_);
  policy_ = policy;
  return {};
}

// Reads only the size from the header; the pixels are never decoded and come back as zeros. The 24
// bytes required are 8 of signature, 4 of length, 4 of chunk name and 4 each for width and height,
// hence the offsets 12, 16 and 20. A 32 by 16 image yields 2048 bytes.
ShellResult<RgbaImage> FakeApp::decode_png(std::span<const std::uint8_t> png) {
  if (record("decode_png", "decode_png")) return std::unexpected(ShellError{"decode_png failed"});
  static constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P',  'N',  'G',
                                                          '\r', '\n', 0x1a, '\n'};
  // Signature, then the IHDR chunk: length, "IHDR", width, height.
  if (png.size() < 24 || !std::equal(kSignature.begin(), kSignature.end(), png.begin()) ||
      std::memcmp(png.data() + 12, "IHDR", 4) != 0) {
    return std::unexpected(ShellError{"not a PNG image"});
  }
  RgbaImage image;
  image.width = big_endian_u32(png.subspan(16, 4));
  image.height = big_endian_u32(png.subspan(20, 4));
  if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096) {
    return std::unexpected(ShellError{"unsupported PNG size"});
  }
  image.rgba.assign(std::size_t{image.width} * image.height * 4, 0);
  return image;
}

ShellResult<void> FakeApp::build_tray_icon(TraySpec spec) {
  if (record("build_tray_icon", "build_tray_icon")) {
    return std::unexpected(ShellError{"build_tray_icon failed"});
  }
  TrayHostsHandler embedded;
  {
    std::lock_guard lock(mutex_);
    // The handler is copied before the spec is moved into tray_, and called once the lock is
    // released so that it may use the application. It stays empty, and nothing is called, when
    // embedding is off or the spec brought no handler.
    if (tray_embeds_) embedded = spec.on_hosts;
    tray_ = std::move(spec);
  }
  if (embedded)
    embedded(TrayHosts{.status_notifier = false, .xembed = true, .xembed_waited = false});
  return {};
}

ShellResult<void> FakeApp::set_clipboard_text(std::string text) {
  if (record("set_clipboard_text", "set_clipboard_text")) {
    return std::unexpected(ShellError{"set_clipboard_text failed"});
  }
  std::lock_guard lock(mutex_);
  clipboard_text_ = std::move(text);
  return {};
}

ShellResult<void> FakeApp::show_notice(NoticeSpec spec) {
  if (record("show_notice", "show_notice " + spec.id)) {
    return std::unexpected(ShellError{"show_notice failed"});
  }
  std::lock_guard lock(mutex_);
  // As the shell does, a notice shown again keeps what it was first given.
  const auto it = notices_.try_emplace(spec.id, std::move(spec), true).first;
  // An existing entry is left untouched by try_emplace, so a notice that was closed has to be
  // marked as shown again here.
  it->second.second = true;
  return {};
}

void FakeApp::close_notice(std::string_view id) {
  record("close_notice", "close_notice " + std::string(id));
  std::lock_guard lock(mutex_);
  // Only the shown flag is cleared; the spec stays readable through notice. An unknown id changes
  // nothing but is still logged.
  if (const auto it = notices_.find(id); it != notices_.end()) it->second.second = false;
}

std::optional<NoticeSpec> FakeApp::notice(std::string_view id) const {
  std::lock_guard lock(mutex_);
  const auto it = notices_.find(id);
  if (it == notices_.end()) return std::nullopt;
  return it->second.first;
}

bool FakeApp::notice_shown(std::string_view id) const {
  std::lock_guard lock(mutex_);
  const auto it = notices_.find(id);
  return it != notices_.end() && it->second.second;
}

std::optional<std::string> FakeApp::clipboard_text() const {
  std::lock_guard lock(mutex_);
  return clipboard_text_;
}

// The name must match the one passed to record, such as "emit_to". The failure lasts for every
// later call until succeed removes it.
void FakeApp::fail(std::string_view operation) {
  std::lock_guard lock(mutex_);
  failing_.emplace(operation);
}

void FakeApp::succeed(std::string_view operation) {
  std::lock_guard lock(mutex_);
  if (const auto it = failing_.find(operation); it != failing_.end()) failing_.erase(it);
}

// Read when a tray icon is built, so a later change does not notify a tray that already exists.
void FakeApp::set_tray_embeds(bool embeds) {
  std::lock_guard lock(mutex_);
  tray_embeds_ = embeds;
}

void FakeApp::set_on_main_thread(bool on_main) {
  std::lock_guard lock(mutex_);
  on_main_thread_ = on_main;
}

// A copy taken under the lock, so events sent later do not appear in it.
std::vector<EmittedEvent> FakeApp::emitted() const {
  std::lock_guard lock(mutex_);
  return emitted_;
}

std::vector<int> FakeApp::exit_requests() const {
  std::lock_guard lock(mutex_);
  return exit_requests_;
}

std::optional<ActivationPolicy> FakeApp::activation_policy() const {
  std::lock_guard lock(mutex_);
  return policy_;
}

std::optional<TraySpec> FakeApp::tray() const {
  std::lock_guard lock(mutex_);
  return tray_;
}

}  // namespace qp::shell::fake
