// Shared set-up for the tests of the program's shell logic: a settable wall
// clock, environment switches that are restored afterwards, and a fresh
// process-wide panel state for every test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "lib/panel.hpp"
#include "lib/panel_fit.hpp"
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

// A wall clock that stands still until a test moves it.
class FakeClock {
 public:
  static void set_ms(std::int64_t ms) { now_ms_.store(ms); }
  static std::chrono::system_clock::time_point now() {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::milliseconds(now_ms_.load())));
  }

 private:
  static inline std::atomic<std::int64_t> now_ms_{0};
};

inline constexpr std::int64_t kT0 = 1'765'800'000'000;  // some afternoon, in ms

// Every test starts with the real process-wide state as after start-up, no
// switches set, and the fake clock at kT0.
class ShellLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_clock_ = set_wall_clock(&FakeClock::now);
    FakeClock::set_ms(kT0);
    PANEL_OPENED_AT_MS.store(0);
    std::lock_guard lock(PANEL_FIT.mutex);
    PANEL_FIT.state = PanelFit{};
  }
  void TearDown() override {
    set_wall_clock(previous_clock_);
    app_->shutdown_runtime();
  }

  PanelFit fit_state() {
    std::lock_guard lock(PANEL_FIT.mutex);
    return PANEL_FIT.state;
  }
  void set_fit_state(PanelFit state) {
    std::lock_guard lock(PANEL_FIT.mutex);
    PANEL_FIT.state = state;
  }

  // A 2.0 screen of 3024 x 1964 pixels whose work area starts under a
  // 74-pixel menu bar, and the panel at 380 x 620 points on it, hidden.
  std::shared_ptr<shell::fake::FakeWindow> add_panel() {
    auto panel = app_->add_window("panel");
    panel->set_monitor(retina_);
    panel->set_outer_size({760, 1240});
    return panel;
  }

  const shell::MonitorInfo retina_{{0, 74}, {3024, 1890}, 2.0};
  std::shared_ptr<shell::fake::FakeApp> app_ = shell::fake::FakeApp::create();
  ScopedEnv no_open_{"QP_OPEN_PANEL", nullptr};
  ScopedEnv no_keep_{"QP_KEEP_PANEL", nullptr};
  ScopedEnv no_anchor_{"QP_DEBUG_ANCHOR", nullptr};

 private:
  WallClock previous_clock_ = nullptr;
};

}  // namespace qp::testing
