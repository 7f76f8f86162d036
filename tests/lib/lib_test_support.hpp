// Shared set-up for the tests of the program's shell logic: a settable wall
// clock, environment switches that are restored afterwards, and a fresh panel
// state reading that clock for every test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "lib/panel_state.hpp"
#include "shell/double/fake_app.hpp"
#include "support/scoped_env.hpp"

namespace qp::shell {

inline void PrintTo(const PhysicalPosition& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}
inline void PrintTo(const PhysicalSize& s, std::ostream* os) {
  *os << s.width << " x " << s.height;
}

}  // namespace qp::shell

namespace qp::testing {

inline constexpr std::int64_t kT0 = 1'765'800'000'000;  // some afternoon, in ms

// A wall clock that stands still until a test moves it; it starts at kT0.
class FakeClock {
 public:
  void set_ms(std::int64_t ms) { now_ms_.store(ms); }
  std::chrono::system_clock::time_point now() const {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::milliseconds(now_ms_.load())));
  }

 private:
  std::atomic<std::int64_t> now_ms_{kT0};
};

// A hidden panel window of `app` on `monitor`, of `size`, at `position`:
// where a placement starts from.
inline std::shared_ptr<shell::fake::FakeWindow> placed_panel(shell::fake::FakeApp& app,
                                                             const shell::MonitorInfo& monitor,
                                                             shell::PhysicalSize size,
                                                             shell::PhysicalPosition position) {
  auto panel = app.add_window("panel");
  panel->set_monitor(monitor);
  panel->set_outer_size(size);
  panel->set_outer_position(position);
  return panel;
}

// Every test starts with the panel state as after start-up, no switches set,
// and the fake clock at kT0.
class ShellLogicTest : public ::testing::Test {
 protected:
  void TearDown() override { app_->shutdown_runtime(); }

  // A 2.0 screen of 3024 x 1964 pixels whose work area starts under a
  // 74-pixel menu bar, and the panel at 380 x 620 points on it, hidden.
  std::shared_ptr<shell::fake::FakeWindow> add_panel() {
    auto panel = app_->add_window("panel");
    panel->set_monitor(retina_);
    panel->set_outer_size({760, 1240});
    return panel;
  }

  const shell::MonitorInfo retina_{{0, 74}, {3024, 1890}, 2.0};
  FakeClock clock_;
  // Shared, as the program's handlers share it.
  std::shared_ptr<PanelState> state_ =
      std::make_shared<PanelState>([this] { return clock_.now(); });
  std::shared_ptr<shell::fake::FakeApp> app_ = shell::fake::FakeApp::create();
  ScopedEnv no_open_{"QP_OPEN_PANEL", nullptr};
  ScopedEnv no_keep_{"QP_KEEP_PANEL", nullptr};
  ScopedEnv no_anchor_{"QP_DEBUG_ANCHOR", nullptr};
};

}  // namespace qp::testing
