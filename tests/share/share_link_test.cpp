// The share command: rectangle conversion, the picker's slot and every
// failure text.
#include "share/share_link.hpp"

#include <gtest/gtest.h>

#include "doubles/test_ports.hpp"
#include "platform/ports.hpp"
#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"

namespace {

using qp::platform::ViewRect;

// A window with a native window of its own (the in-memory shell's windows
// have none); its other operations are not used by the share command.
class NativeBackedWindow final : public qp::shell::Window {
 public:
  NativeBackedWindow(std::string label, qp::shell::NativeWindowRef native)
      : label_(std::move(label)), native_(native) {}
  void fail_handle(std::string message) { failure_ = std::move(message); }

  qp::shell::ShellResult<qp::shell::NativeWindowRef> native_window_handle() override {
    if (failure_) return std::unexpected(qp::shell::ShellError{*failure_});
    return native_;
  }
  const std::string& label() const override { return label_; }
  qp::shell::ShellResult<void> show() override { return {}; }
  qp::shell::ShellResult<void> hide() override { return {}; }
  qp::shell::ShellResult<void> set_focus() override { return {}; }
  qp::shell::ShellResult<void> unminimize() override { return {}; }
  qp::shell::ShellResult<bool> is_visible() override { return true; }
  std::optional<qp::shell::MonitorInfo> current_monitor() override { return std::nullopt; }
  qp::shell::ShellResult<qp::shell::PhysicalSize> outer_size() override { return {}; }
  qp::shell::ShellResult<qp::shell::PhysicalPosition> outer_position() override { return {}; }
  qp::shell::ShellResult<void> set_position(qp::shell::PhysicalPosition) override { return {}; }
  qp::shell::ShellResult<void> set_size(qp::shell::LogicalSize) override { return {}; }
  qp::shell::ShellResult<void> set_visible_on_all_workspaces(bool) override { return {}; }
  qp::shell::ShellResult<void> start_dragging() override { return {}; }
  qp::shell::ShellResult<void> toggle_maximize() override { return {}; }

 private:
  std::string label_;
  qp::shell::NativeWindowRef native_;
  std::optional<std::string> failure_;
};

// The page counts y down from the top, the view counts up from the bottom, so y becomes
// view_height - y - height: 646 - 500 - 36 = 110. x, width and height pass through. Nothing is
// clamped: 646 - 700 - 10 = -64 stays negative.
TEST(ShareRectangle, PageCoordinatesBecomeContentViewCoordinates) {
  struct Case {
    double x, y, width, height, view_height;
    ViewRect expected;
  };
  const std::vector<Case> cases = {
      {40, 500, 120, 36, 646, {40, 110, 120, 36}},
      {40, 0, 120, 36, 646, {40, 610, 120, 36}},  // top of the page
      {40, 610, 120, 36, 646, {40, 0, 120, 36}},  // bottom of the page
      {12.25, 480.5, 99.75, 35.5, 646, {12.25, 130, 99.75, 35.5}},
      {0, 700, 10, 10, 646, {0, -64, 10, 10}},  // below the view: passed on as it is
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qp::page_rect_in_view(c.x, c.y, c.width, c.height, c.view_height), c.expected)
        << c.x << "," << c.y;
  }
}

class Share : public ::testing::Test {
 protected:
  // The body runs after all members are initialised, so native_ is ready here although it is
  // declared further down. The height of 646 is what the y conversion uses.
  Share() { t_.sharing.content_views[native_] = ViewRect{0, 0, 380, 646}; }

  std::expected<void, std::string> share(const std::string& url, double x, double y, double width,
                                         double height) {
    return qp::share_link(*app_, window_, t_.ports, url, x, y, width, height, slot_);
  }

  // Its address serves as the native window handle and as the key into content_views. native_ has
  // to stay declared before window_, which copies it while it is constructed.
  int native_object_ = 0;
  qp::shell::NativeWindowRef native_ = &native_object_;
  qp::doubles::TestPorts t_;
  std::shared_ptr<qp::shell::fake::FakeApp> app_ = qp::shell::fake::FakeApp::create();
  NativeBackedWindow window_{"welcome", native_};
  std::shared_ptr<qp::SharePickerSlot> slot_ = std::make_shared<qp::SharePickerSlot>();
};

TEST_F(Share, ThePickerOpensBelowTheButtonAndStaysInTheSlot) {
  ASSERT_TRUE(share("https://quibblepad.example/", 40, 500, 120, 36));
  ASSERT_EQ(t_.sharing.shown().size(), 1u);
  const auto shown = t_.sharing.shown()[0];
  EXPECT_EQ(shown.url, "https://quibblepad.example/");
  EXPECT_EQ(shown.rect, (ViewRect{40, 110, 120, 36}));
  EXPECT_EQ(shown.preferred_edge, 1);
  // The slot is what keeps the picker alive after the call has returned. The view and the URL were
  // needed just to show it, so their count is back to 0.
  EXPECT_TRUE(slot_->holds_picker());
  EXPECT_EQ(t_.sharing.live_pickers(), 1);
  EXPECT_EQ(t_.sharing.live_objects(), 0) << "view and URL are released";
  EXPECT_EQ(app_->log(), std::vector<std::string>{"run_on_main_thread"});
}

TEST_F(Share, TheSecondPickerReplacesTheFirst) {
  ASSERT_TRUE(share("https://a.example/", 1, 2, 3, 4));
  ASSERT_TRUE(share("https://b.example/", 1, 2, 3, 4));
  // Both pickers were made, but one is left: putting the second into the slot lets go of the
  // first.
  EXPECT_EQ(t_.sharing.pickers_made(), 2);
  EXPECT_EQ(t_.sharing.live_pickers(), 1) << "the first picker is released";
}

TEST_F(Share, TheBoundsOriginIsNotAdded) {
  // Same button as in the first test, but with a view whose bounds start at 30,40. The rectangle
  // comes out the same, since the conversion takes the height of the bounds and leaves their
  // origin out.
  t_.sharing.content_views[native_] = ViewRect{30, 40, 380, 646};
  ASSERT_TRUE(share("https://a.example/", 40, 500, 120, 36));
  EXPECT_EQ(t_.sharing.shown().at(0).rect, (ViewRect{40, 110, 120, 36}));
}

TEST_F(Share, NoContentViewOrNoUrlShowsNothingAndSucceeds) {
  t_.sharing.rejected_urls.insert("not a url");
  // The two reasons are tried one at a time: first a refused URL with the view present, then a
  // good URL with no view. Both count as success, so a caller cannot tell from the result whether
  // a picker opened.
  ASSERT_TRUE(share("not a url", 40, 500, 120, 36));
  t_.sharing.content_views.clear();
  ASSERT_TRUE(share("https://a.example/", 40, 500, 120, 36));
  EXPECT_TRUE(t_.sharing.shown().empty());
  EXPECT_EQ(t_.sharing.pickers_made(), 0);
  EXPECT_FALSE(slot_->holds_picker());
  EXPECT_EQ(t_.sharing.live_objects(), 0);
}

TEST_F(Share, FailureTexts) {
  app_->fail("run_on_main_thread");
  EXPECT_EQ(
      share("https://a.example/", 1, 2, 3, 4),
      std::unexpected(std::string("could not reach the main thread: run_on_main_thread failed")));
  // The texts tell two cases apart: a handle that could not be fetched carries the window's own
  // message after the colon, while a window that has none gives the bare text.
  window_.fail_handle("the window is gone");
  EXPECT_EQ(share("https://a.example/", 1, 2, 3, 4),
            std::unexpected(std::string("no native window: the window is gone")));
  EXPECT_TRUE(t_.sharing.shown().empty());

  qp::shell::fake::FakeWindow plain("welcome");  // no native window at all
  EXPECT_EQ(qp::share_link(*app_, plain, t_.ports, "https://a.example/", 1, 2, 3, 4, slot_),
            std::unexpected(std::string("no native window")));
}

TEST_F(Share, WithoutAPickerTheShareFailsBeforeAnythingIsPosted) {
  t_.sharing.available = false;
  EXPECT_EQ(share("https://a.example/", 1, 2, 3, 4),
            std::unexpected(std::string("no share picker on this system")));
  // An empty log means that run_on_main_thread was not reached: availability is checked before the
  // work is posted.
  EXPECT_TRUE(app_->log().empty());
  EXPECT_EQ(t_.sharing.pickers_made(), 0);
}

// ---- through a call ----

class ShareCommand : public ::testing::Test {
 protected:
  ShareCommand() { app_->add_window("welcome"); }

  // Runs the command and returns answer_ itself, not a copy, so a later call writes over what an
  // earlier reference showed. The answer has to be there as soon as the command returns; nothing
  // here waits for it.
  qp::shell::fake::RecordingResolver& call(nlohmann::json payload) {
    auto made =
        qp::shell::fake::make_call(app_, "welcome", "share_link", std::move(payload), answer_);
    qp::share_link_command(made, t_.ports, slot_);
    EXPECT_TRUE(answer_.answered());
    return answer_;
  }

  qp::doubles::TestPorts t_;
  std::shared_ptr<qp::shell::fake::FakeApp> app_ = qp::shell::fake::FakeApp::create();
  std::shared_ptr<qp::SharePickerSlot> slot_ = std::make_shared<qp::SharePickerSlot>();
  qp::shell::fake::RecordingResolver answer_;
};

TEST_F(ShareCommand, AMissingHeightIsRejectedBeforeTheNativeWindowIsAsked) {
  auto& answer = call({{"url", "https://a.example/"}, {"x", 40}, {"y", 500}, {"width", 120}});
  EXPECT_FALSE(answer.ok());
  ASSERT_TRUE(answer.json().is_string());
  EXPECT_NE(answer.json().get<std::string>().find("height"), std::string::npos);
  EXPECT_TRUE(app_->window("welcome")->log().empty());
}

TEST_F(ShareCommand, BadArgumentsAreRejectedAsText) {
  // A number for the url, a string for x, and an array in place of the object: wrong types are
  // refused, not converted.
  for (const auto& payload :
       {nlohmann::json{{"url", 5}, {"x", 1}, {"y", 1}, {"width", 1}, {"height", 1}},
        nlohmann::json{{"url", "u"}, {"x", "1"}, {"y", 1}, {"width", 1}, {"height", 1}},
        nlohmann::json::array()}) {
    // Without the reset, answered() in call() would still be true from the previous payload and
    // prove nothing.
    answer_ = {};
    EXPECT_TRUE(call(payload).json().is_string()) << payload;
  }
}

TEST_F(ShareCommand, TheShellWithoutANativeWindowIsAShareFailureText) {
  auto& answer = call(
      {{"url", "https://a.example/"}, {"x", 40.5}, {"y", 500}, {"width", 120}, {"height", 36}});
  EXPECT_FALSE(answer.ok());
  // text() is the answer as JSON, so the quotes belong to it. The arguments, the fractional x
  // among them, got through parsing; the failure comes from share_link, because a window of the
  // fake app has no native window.
  EXPECT_EQ(answer.text(), "\"no native window\"");
}

TEST_F(ShareCommand, ACallerThatIsNoWindowIsRejectedAsText) {
  // The fixture adds just the window "welcome", so this caller's label finds nothing. make_call is
  // used directly because call() fixes the label.
  auto made = qp::shell::fake::make_call(
      app_, "nowhere", "share_link",
      nlohmann::json{{"url", "u"}, {"x", 1}, {"y", 1}, {"width", 1}, {"height", 1}}, answer_);
  qp::share_link_command(made, t_.ports, slot_);
  ASSERT_TRUE(answer_.answered());
  EXPECT_FALSE(answer_.ok());
  EXPECT_TRUE(answer_.json().is_string());
}

}  // namespace
