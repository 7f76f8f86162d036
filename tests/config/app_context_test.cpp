// The compiled-in context: identity, the three window records, the policy.
#include "config/app_context.hpp"

#include <gtest/gtest.h>

#include "config/window_icon.hpp"

namespace {

using qp::config::TitleBarStyle;
using qp::config::WindowConfig;

// An empty asset table will do, because these tests look at the identity, the icon and the windows
// and ask for no page.
qp::config::AppContext context() {
  return qp::config::generate_context(qp::config::AssetTable({}));
}

TEST(AppContext, Identity) {
  const auto c = context();
  EXPECT_EQ(c.product_name, "Quibblepad");
  EXPECT_EQ(c.identifier, "fun.quibblepad.app");
  // The project's version, as the top CMakeLists.txt gives it to the build.
  EXPECT_EQ(qp::config::kVersionText, QP_PROJECT_VERSION);
  // The numbers reach the test as macros apart from the version text, so this also checks how that
  // text was parsed. The two empty strings mean that a version with a pre-release or build part,
  // such as 1.2.3-rc.1, would fail here.
  EXPECT_EQ(c.version, (qp::config::SemVer{QP_PROJECT_VERSION_MAJOR, QP_PROJECT_VERSION_MINOR,
                                           QP_PROJECT_VERSION_PATCH, "", ""}));
  EXPECT_EQ(c.package_info.name, "Quibblepad");
  EXPECT_EQ(c.package_info.version, c.version);
  EXPECT_EQ(c.package_info.crate_name, "quibblepad");
  // The policy is compared as text, so even a new order of its directives has to be repeated here.
  EXPECT_EQ(c.content_security_policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "media-src 'self' data: blob:");
}

TEST(AppContext, DefaultWindowIconIs32By32Rgba) {
  const auto c = context();
  // 32 × 32 pixels of four bytes each make 4096.
  EXPECT_EQ(c.default_window_icon_rgba.size(), 4096u);
  // Equal addresses show that the context refers to the compiled-in pixels and holds no copy of
  // them.
  EXPECT_EQ(c.default_window_icon_rgba.data(), qp::config::default_window_icon_rgba().data());
}

// The three records as the windows need them; every field is compared.
struct ExpectedWindow {
  const char* label;
  const char* url;
  const char* title;
  double width, height;
  // An empty optional means no minimum, which is not the same as a minimum of zero.
  std::optional<double> min_width, min_height;
  // The rows below fill these by position. Two swapped bools would still compile, so the order
  // here, in the rows and in the column heads must change together.
  bool center, resizable, focus, transparent, visible, decorations, always_on_top, skip_taskbar,
      hidden_title, accept_first_mouse, shadow;
  TitleBarStyle title_bar_style;
};

TEST(AppContext, ThreeWindowRecordsInOrder) {
  // In the panel's row, for example, the six flags after the sizes are center, resizable, focus,
  // transparent, visible and decorations: of these only transparent is true.
  const ExpectedWindow expected[] = {
      // label      url                           title
      //   w    h    min w         min h         center resize focus  transp visible decor
      //   on-top skip  hidden first  shadow  title bar
      {"panel", "index.html", "Quibblepad",                                            //
       380, 620, std::nullopt, std::nullopt, false, false, false, true, false, false,  //
       true, true, true, true, false, TitleBarStyle::Visible},
      {"welcome", "index.html?window=welcome", "Quibblepad",                         //
       760, 646, std::nullopt, std::nullopt, true, false, true, false, false, true,  //
       false, false, true, false, true, TitleBarStyle::Overlay},
      {"settings", "index.html?window=settings", "Quibblepad Settings",  //
       480, 680, 420, 480, false, true, true, false, false, true,        //
       false, false, true, false, true, TitleBarStyle::Overlay},
  };
  const auto c = context();
  // Stops here on a wrong count, before the loop indexes the records.
  ASSERT_EQ(c.windows.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const WindowConfig& w = c.windows[i];
    const ExpectedWindow& e = expected[i];
    // Adds the window's label to any failure in this round, as the checks themselves do not say
    // which record they read.
    SCOPED_TRACE(e.label);
    EXPECT_EQ(w.label, e.label);
    EXPECT_EQ(w.url, e.url);
    EXPECT_EQ(w.title, e.title);
    EXPECT_EQ(w.width, e.width);
    EXPECT_EQ(w.height, e.height);
    EXPECT_EQ(w.min_width, e.min_width);
    EXPECT_EQ(w.min_height, e.min_height);
    EXPECT_EQ(w.center, e.center);
    EXPECT_EQ(w.resizable, e.resizable);
    EXPECT_EQ(w.focus, e.focus);
    EXPECT_EQ(w.transparent, e.transparent);
    EXPECT_EQ(w.visible, e.visible);
    EXPECT_EQ(w.decorations, e.decorations);
    EXPECT_EQ(w.always_on_top, e.always_on_top);
    EXPECT_EQ(w.skip_taskbar, e.skip_taskbar);
    EXPECT_EQ(w.hidden_title, e.hidden_title);
    EXPECT_EQ(w.accept_first_mouse, e.accept_first_mouse);
    EXPECT_EQ(w.shadow, e.shadow);
    EXPECT_EQ(w.title_bar_style, e.title_bar_style);
    // Not a column of the table, because it is the same for all three windows.
    EXPECT_TRUE(w.create);
  }
}

TEST(WindowConfig, UnsetFieldsTakeTheShellsValues) {
  const WindowConfig w;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.width, 800);
  EXPECT_EQ(w.height, 600);
  EXPECT_FALSE(w.min_width || w.min_height);
  EXPECT_TRUE(w.resizable && w.focus && w.visible && w.decorations && w.shadow && w.create);
  EXPECT_FALSE(w.center || w.transparent || w.always_on_top || w.skip_taskbar || w.hidden_title ||
               w.accept_first_mouse);
  EXPECT_EQ(w.title_bar_style, TitleBarStyle::Visible);
  // The numeric values are fixed as well: a new style placed ahead of these would shift them and
  // fail here.
  EXPECT_EQ(static_cast<int>(TitleBarStyle::Transparent), 1);
  EXPECT_EQ(static_cast<int>(TitleBarStyle::Overlay), 2);
}

TEST(AppContextDeathTest, AVersionThatDoesNotParseStopsTheProgram) {
  // In this style the child runs the test program afresh instead of going on from a bare fork,
  // which matters once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // "0.3" lacks the third number. The program must end with a failure and print this text on
  // standard error; the text is a regular expression, so its dots match any character.
  EXPECT_DEATH(static_cast<void>(qp::config::version_or_stop("0.3")),
               "the version \"0.3\" is not a semantic version");
}

}  // namespace
