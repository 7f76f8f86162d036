// Brightness through entry points found with dlopen in a test library that
// stands in for DisplayServices and CoreGraphics, and on this machine, which
// has neither.
#include "platform/linux/dlopen_brightness.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "commands/brightness.hpp"
#include "platform/macos/display_services_brightness.hpp"

namespace qp {
namespace {

using platform::linux_stand_in::DlopenBrightnessEntryPoints;
using platform::linux_stand_in::load_brightness_symbols;

// The test library's own controls.
struct FakeDisplay {
  FakeDisplay() {
    // Loading the same library again yields the copy already in memory, so these controls and the
    // entry points under test work on the same state.
    handle = dlopen(QP_FAKE_DISPLAY_SERVICES, RTLD_NOW | RTLD_LOCAL);
    // The pointers stay null in this case, and SetUp stops the test before one of them is called.
    if (handle == nullptr) return;
    reset = find<void (*)()>("fake_display_reset");
    set_reported = find<void (*)(float)>("fake_display_set_reported");
    set_status = find<void (*)(std::int32_t, std::int32_t)>("fake_display_set_status");
    last_set = find<float (*)()>("fake_display_last_set");
    last_display = find<std::uint32_t (*)()>("fake_display_last_display");
    get_calls = find<int (*)()>("fake_display_get_calls");
    set_calls = find<int (*)()>("fake_display_set_calls");
    main_id = find<std::uint32_t (*)()>("fake_display_main_id");
    // The handle is never closed, so the library keeps its counters and settings from one test to
    // the next unless they are cleared here.
    reset();
  }
  template <class Fn>
  Fn find(const char* name) {
    // dlsym knows no types, so the signature named by the caller must match the library's
    // function; the compiler cannot check it.
    return reinterpret_cast<Fn>(dlsym(handle, name));
  }
  void* handle = nullptr;
  void (*reset)() = nullptr;
  void (*set_reported)(float) = nullptr;
  void (*set_status)(std::int32_t, std::int32_t) = nullptr;
  float (*last_set)() = nullptr;
  std::uint32_t (*last_display)() = nullptr;
  int (*get_calls)() = nullptr;
  int (*set_calls)() = nullptr;
  std::uint32_t (*main_id)() = nullptr;
};

// The display comes before the entry points, so the library is reset before they first use it. One
// library serves as both paths because it stands in for both frameworks.
class Brightness : public ::testing::Test {
 protected:
  // An ASSERT cannot be used in a constructor, so a failed load is reported here, where it keeps
  // the test body from running.
  void SetUp() override { ASSERT_NE(display.handle, nullptr) << dlerror(); }
  FakeDisplay display;
  DlopenBrightnessEntryPoints entry{QP_FAKE_DISPLAY_SERVICES, QP_FAKE_DISPLAY_SERVICES};
  DisplayServicesBrightness services{entry};
};

TEST_F(Brightness, ReadsTheMainDisplayThroughTheEntryPoints) {
  // 0.375 is 37.5 percent, which is rounded to 38; cutting off the fraction would give 37.
  display.set_reported(0.375f);
  EXPECT_EQ(get_brightness(services), std::uint8_t{38});
  EXPECT_EQ(display.last_display(), display.main_id());
  EXPECT_EQ(display.get_calls(), 1);
}

TEST_F(Brightness, NonZeroReadingStatusIsAPlatformError) {
  // The first number is the status of reading, the second that of setting. The message shows it in
  // decimal with its sign.
  display.set_status(-536870201, 0);
  auto level = get_brightness(services);
  ASSERT_FALSE(level.has_value());
  EXPECT_EQ(fmt_command_error(level.error()), "DisplayServicesGetBrightness returned -536870201");
  EXPECT_EQ(command_error_kind(level.error()), "platform");
}

TEST_F(Brightness, SetsTheCappedFraction) {
  struct Case {
    std::uint8_t value;
    float fraction;
  };
  // 255 is capped at 100 and gives 1.0. The expected value for 37 is the same float division, so
  // the results can be compared for exact equality.
  const Case cases[] = {{255, 1.0f}, {37, 37.0f / 100.0f}, {0, 0.0f}, {100, 1.0f}};
  for (const auto& c : cases) {
    ASSERT_TRUE(set_brightness(services, c.value).has_value());
    EXPECT_EQ(display.last_set(), c.fraction) << int{c.value};
    EXPECT_EQ(display.last_display(), display.main_id());
  }
}

TEST_F(Brightness, FailedSetIsReportedAndTheNextCallTriesAgain) {
  display.set_status(0, 7);
  auto failed = set_brightness(services, 50);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(fmt_command_error(failed.error()), "DisplayServicesSetBrightness returned 7");
  display.set_status(0, 0);
  EXPECT_TRUE(set_brightness(services, 50).has_value());
  EXPECT_EQ(display.last_set(), 0.5f);
  // Both calls reached the library, the failed one and the one after it, so a failure does not
  // block later attempts.
  EXPECT_EQ(display.set_calls(), 2);
}

TEST_F(Brightness, EntryPointsAreLookedUpOnceEvenByConcurrentFirstUsers) {
  std::vector<std::thread> threads;
  // Eight threads compete for the first use and their results do not matter. One load shows that
  // the lookup is shared, and eight readings show that each thread still got through to the
  // library.
  for (int i = 0; i < 8; ++i) threads.emplace_back([this] { (void)get_brightness(services); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(entry.load_count(), 1);
  EXPECT_EQ(display.get_calls(), 8);
}

TEST(BrightnessUnavailable, MissingLibraryOrSymbolGivesTheFixedMessageForEveryCall) {
  const std::string expected = "DisplayServices brightness symbols are unavailable on this system";
  DlopenBrightnessEntryPoints missing_library("/nonexistent/DisplayServices",
                                              QP_FAKE_DISPLAY_SERVICES);
  DlopenBrightnessEntryPoints missing_core_graphics(QP_FAKE_DISPLAY_SERVICES, "/nonexistent/CG");
  // The three objects fail in different ways: the first library is missing, the second one is
  // missing, or a library opens but lacks a symbol.
  DlopenBrightnessEntryPoints missing_symbol(QP_PARTIAL_DISPLAY_SERVICES, QP_FAKE_DISPLAY_SERVICES);
  for (DlopenBrightnessEntryPoints* entry :
       {&missing_library, &missing_core_graphics, &missing_symbol}) {
    // Each round makes a new service over the same entry points, so there are six calls in all. A
    // load count of one shows that a failed lookup is remembered and not repeated.
    for (int i = 0; i < 3; ++i) {
      DisplayServicesBrightness services(*entry);
      auto level = get_brightness(services);
      ASSERT_FALSE(level.has_value());
      EXPECT_EQ(fmt_command_error(level.error()), expected);
      auto set = set_brightness(services, 10);
      ASSERT_FALSE(set.has_value());
      EXPECT_EQ(fmt_command_error(set.error()), expected);
    }
    EXPECT_EQ(entry->load_count(), 1);
  }
}

TEST(BrightnessUnavailable, LoaderFindsAllThreeOrNothing) {
  const auto found = load_brightness_symbols(QP_FAKE_DISPLAY_SERVICES, QP_FAKE_DISPLAY_SERVICES);
  EXPECT_TRUE(found.available);
  EXPECT_NE(found.get_brightness, nullptr);
  EXPECT_NE(found.set_brightness, nullptr);
  EXPECT_NE(found.main_display_id, nullptr);
  // Both libraries open here, but one missing symbol is enough to make the whole set unavailable,
  // so callers need to check only this flag.
  EXPECT_FALSE(
      load_brightness_symbols(QP_PARTIAL_DISPLAY_SERVICES, QP_FAKE_DISPLAY_SERVICES).available);
}

TEST(BrightnessOnThisMachine, TheFrameworksAreAbsent) {
  // These are the real framework paths, so the test holds only on a system where they do not
  // exist.
  platform::linux_stand_in::DlopenBrightnessEntryPoints system(platform::kDisplayServicesPath,
                                                               platform::kCoreGraphicsPath);
  DisplayServicesBrightness services(system);
  auto level = get_brightness(services);
  ASSERT_FALSE(level.has_value());
  EXPECT_EQ(fmt_command_error(level.error()),
            "DisplayServices brightness symbols are unavailable on this system");
}

}  // namespace
}  // namespace qp
