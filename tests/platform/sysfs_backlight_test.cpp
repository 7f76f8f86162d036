// The backlight: read from a sysfs tree the test writes, set through logind's
// SetBrightness on python-dbusmock's logind, on a bus of the test's own.
#include "platform/linux/sysfs_backlight.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "commands/brightness.hpp"
#include "support/test_daemons.hpp"

namespace qp {
namespace {

using platform::linux_stand_in::BrightnessWriter;
using platform::linux_stand_in::LogindSession;
using platform::linux_stand_in::SysfsBacklight;

// One call as the writer received it. The defaulted equality compares all three fields, so a whole
// vector of calls can be checked at once, order and count included.
struct SetCall {
  std::string subsystem;
  std::string device;
  std::uint32_t value;
  friend bool operator==(const SetCall&, const SetCall&) = default;
};

// Stands where the logind session would be, so the raw value that SysfsBacklight works out can be
// checked without a bus. It accepts whatever it is given; failures of the write itself are tested
// with LogindSession below.
class RecordingWriter final : public BrightnessWriter {
 public:
  std::expected<void, CommandError> set_brightness(const std::string& subsystem,
                                                   const std::string& device,
                                                   std::uint32_t value) override {
    calls.push_back({subsystem, device, value});
    return {};
  }
  std::vector<SetCall> calls;
};

class BacklightTree {
 public:
  // The class folder exists from the start, so a tree without add() is a system with no backlight
  // device, which differs from a root that does not exist.
  BacklightTree() { std::filesystem::create_directories(root_.path() / "class/backlight"); }
  // A device folder; empty texts leave the file out.
  void add(const std::string& name, const std::string& type, const std::string& brightness,
           const std::string& max_brightness) {
    const auto folder = root_.path() / "class/backlight" / name;
    std::filesystem::create_directories(folder);
    auto write = [&folder](const char* file, const std::string& text) {
      if (!text.empty()) test::write_text(folder / file, text);
    };
    write("type", type);
    write("brightness", brightness);
    write("max_brightness", max_brightness);
  }
  std::string root() const { return root_.path().string(); }

 private:
  test::TempDir root_;
};

TEST(SysfsBacklight, LevelIsBrightnessOverMaxBrightness) {
  struct Case {
    std::string brightness;
    std::string max_brightness;
    int level;
  };
  // The level is the rounded percentage, capped at 100: 94 of 255 is 36.9 and reads as 37, 1 of 8
  // is 12.5 and rounds up to 13, 300 of 255 would be 118 and reads as 100. Texts without a newline
  // must parse as well as those with one.
  const Case cases[] = {{"94\n", "255\n", 37},   {"0\n", "255\n", 0},     {"255\n", "255\n", 100},
                        {"1\n", "8\n", 13},      {"19200", "19200", 100}, {"300\n", "255\n", 100},
                        {"4882\n", "96000\n", 5}};
  for (const auto& c : cases) {
    BacklightTree tree;
    tree.add("intel_backlight", "raw\n", c.brightness, c.max_brightness);
    RecordingWriter writer;
    SysfsBacklight backlight(tree.root(), writer);
    EXPECT_EQ(get_brightness(backlight), static_cast<std::uint8_t>(c.level))
        << c.brightness << "/" << c.max_brightness;
  }
}

TEST(SysfsBacklight, SetsTheNearestRawValueOfTheCappedLevel) {
  BacklightTree tree;
  tree.add("intel_backlight", "raw\n", "0\n", "255\n");
  RecordingWriter writer;
  SysfsBacklight backlight(tree.root(), writer);
  // A level of 255 counts as 100 and gives raw 255. 37 gives 94.35, sent as 94, and 50 gives
  // 127.5, which rounds up to 128. Level 0 is sent as raw 0, with no lower bound.
  for (int level : {37, 0, 100, 255, 50}) {
    ASSERT_TRUE(set_brightness(backlight, static_cast<std::uint8_t>(level)).has_value());
  }
  EXPECT_EQ(writer.calls, (std::vector<SetCall>{{"backlight", "intel_backlight", 94},
                                                {"backlight", "intel_backlight", 0},
                                                {"backlight", "intel_backlight", 255},
                                                {"backlight", "intel_backlight", 255},
                                                {"backlight", "intel_backlight", 128}}));
}

TEST(SysfsBacklight, PrefersFirmwareThenPlatformThenRawDevices) {
  BacklightTree tree;
  // The raw device is added first and sorts first by name, so picking b_platform shows that the
  // type decides.
  tree.add("amdgpu_bl0", "raw\n", "10\n", "100\n");
  tree.add("b_platform", "platform\n", "20\n", "100\n");
  RecordingWriter writer;
  SysfsBacklight backlight(tree.root(), writer);
  EXPECT_EQ(backlight.device(), "b_platform");
  EXPECT_EQ(get_brightness(backlight), std::uint8_t{20});
  // These devices appear after the backlight was constructed and are still found, so the choice is
  // not fixed at construction. Between two firmware devices the name decides: acpi_video0 wins
  // although it is added last.
  tree.add("acpi_video1", "firmware\n", "30\n", "100\n");
  tree.add("acpi_video0", "firmware\n", "40\n", "100\n");
  EXPECT_EQ(backlight.device(), "acpi_video0");
  ASSERT_TRUE(set_brightness(backlight, 60).has_value());
  EXPECT_EQ(writer.calls.back(), (SetCall{"backlight", "acpi_video0", 60}));
}

TEST(SysfsBacklight, NoDeviceOrUnreadableFilesArePlatformErrors) {
  struct Case {
    bool with_device;
    std::string brightness;
    std::string max_brightness;
    std::string message;
  };
  // The broken files are tried one at a time: a maximum of 0, which cannot be divided by, either
  // file missing, text that is no number, and a negative number. The first case creates no device,
  // so its file texts go unused.
  const Case cases[] = {
      {false, "", "", "this system has no backlight device"},
      {true, "50\n", "0\n", "could not read the brightness of the backlight device panel"},
      {true, "50\n", "", "could not read the brightness of the backlight device panel"},
      {true, "", "100\n", "could not read the brightness of the backlight device panel"},
      {true, "half\n", "100\n", "could not read the brightness of the backlight device panel"},
      {true, "-5\n", "100\n", "could not read the brightness of the backlight device panel"},
  };
  for (const auto& c : cases) {
    BacklightTree tree;
    if (c.with_device) tree.add("panel", "raw\n", c.brightness, c.max_brightness);
    RecordingWriter writer;
    SysfsBacklight backlight(tree.root(), writer);
    auto level = get_brightness(backlight);
    ASSERT_FALSE(level.has_value()) << c.message;
    EXPECT_EQ(command_error_kind(level.error()), "platform");
    EXPECT_EQ(fmt_command_error(level.error()), c.message);
    // Setting fails with the same text as reading, even where only the current brightness is bad
    // and the maximum is a good 100. The writer must not have been called by then.
    auto set = set_brightness(backlight, 50);
    ASSERT_FALSE(set.has_value());
    EXPECT_EQ(fmt_command_error(set.error()), c.message);
    EXPECT_TRUE(writer.calls.empty());
  }
  RecordingWriter writer;
  // A root that does not exist has to come back as an error value, not as an exception from
  // walking the folder.
  SysfsBacklight missing_root("/nonexistent/sys", writer);
  EXPECT_FALSE(get_brightness(missing_root).has_value());
}

// The tests make their own LogindSession, because the time limit differs between them. gtest
// builds a new fixture for each test, so a refusing or frozen logind does not carry over into the
// next.
class LogindBrightness : public ::testing::Test {
 protected:
  testing::TestLogind logind;
  BacklightTree tree;
};

TEST_F(LogindBrightness, SetBrightnessReachesTheSessionWithTheDeviceAndRawValue) {
  tree.add("intel_backlight", "raw\n", "0\n", "255\n");
  LogindSession session(logind.address(), testing::kHangLimit);
  SysfsBacklight backlight(tree.root(), session);
  ASSERT_TRUE(set_brightness(backlight, 37).has_value());
  ASSERT_TRUE(set_brightness(backlight, 100).has_value());
  const std::string calls = logind.session_calls();
  // The mock logs the D-Bus arguments as text. The value has to be typed uint32 and already be
  // raw: level 37 of 255 is 94.35, logged as 94.
  EXPECT_NE(calls.find("'SetBrightness', [<'backlight'>, <'intel_backlight'>, <uint32 94>]"),
            std::string::npos)
      << calls;
  EXPECT_NE(calls.find("'SetBrightness', [<'backlight'>, <'intel_backlight'>, <uint32 255>]"),
            std::string::npos)
      << calls;
  EXPECT_LT(calls.find("<uint32 94>"), calls.find("<uint32 255>")) << calls;
}

TEST_F(LogindBrightness, ARefusalOrAMissingServiceIsAPlatformError) {
  tree.add("intel_backlight", "raw\n", "0\n", "255\n");
  logind.fail_set_brightness();
  LogindSession session(logind.address(), testing::kHangLimit);
  SysfsBacklight backlight(tree.root(), session);
  auto refused = set_brightness(backlight, 37);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(command_error_kind(refused.error()), "platform");
  EXPECT_TRUE(fmt_command_error(refused.error()).starts_with("logind did not set the brightness: "))
      << fmt_command_error(refused.error());
  EXPECT_NE(fmt_command_error(refused.error()).find("Not allowed"), std::string::npos);

  LogindSession nowhere("unix:path=/nonexistent/qp-bus");
  SysfsBacklight unreachable(tree.root(), nowhere);
  auto lost = set_brightness(unreachable, 37);
  ASSERT_FALSE(lost.has_value());
  EXPECT_TRUE(fmt_command_error(lost.error()).starts_with("could not reach the system bus: "))
      << fmt_command_error(lost.error());
}

TEST_F(LogindBrightness, ALogindThatDoesNotAnswerIsReportedAsSuch) {
  tree.add("intel_backlight", "raw\n", "0\n", "255\n");
  // The limit shows up in the error texts, so changing it means changing the expected "300 ms" as
  // well.
  LogindSession session(logind.address(), std::chrono::milliseconds(300));
  SysfsBacklight backlight(tree.root(), session);
  // Until one call is answered within the short limit: on a busy machine the
  // first ones may not be. Then the session is connected and logind answers,
  // so the call after the freeze can only go unanswered.
  ASSERT_TRUE(testing::wait_until([&] { return set_brightness(backlight, 37).has_value(); },
                                  testing::kHangLimit));
  logind.freeze();
  auto silent = set_brightness(backlight, 50);
  ASSERT_FALSE(silent.has_value());
  EXPECT_EQ(command_error_kind(silent.error()), "platform");
  EXPECT_EQ(fmt_command_error(silent.error()), "logind did not answer within 300 ms");

  // Here the wait ends earlier, while connecting to the bus, so the text blames the bus. Above,
  // the connection already stood and logind was the one that stayed silent.
  const testing::SilentListener silent_bus;
  LogindSession on_silent_bus("unix:path=" + silent_bus.path(), std::chrono::milliseconds(300));
  SysfsBacklight unanswered(tree.root(), on_silent_bus);
  auto lost = set_brightness(unanswered, 50);
  ASSERT_FALSE(lost.has_value());
  EXPECT_EQ(fmt_command_error(lost.error()),
            "could not reach the system bus: the bus did not answer within 300 ms");
}

}  // namespace
}  // namespace qp
