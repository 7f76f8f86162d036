// The panel against trays along every edge of the screen, on short and tall
// screens and at several scales: where a click places it, and where the
// page's fits move it afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/panel.hpp"
#include "lib/panel_fit.hpp"
#include "lib_test_support.hpp"

namespace {

using qp::shell::MonitorInfo;
using qp::shell::PhysicalPosition;
using qp::shell::PhysicalSize;
using qp::shell::TrayRect;

class PanelEdgesTest : public qp::testing::ShellLogicTest {};

struct Box {
  std::int32_t left, top, right, bottom;
};

Box box_of(PhysicalPosition at, PhysicalSize size) {
  return {at.x, at.y, at.x + static_cast<std::int32_t>(size.width),
          at.y + static_cast<std::int32_t>(size.height)};
}

std::string text_of(const Box& b) {
  return "[" + std::to_string(b.left) + ".." + std::to_string(b.right) + "] x [" +
         std::to_string(b.top) + ".." + std::to_string(b.bottom) + "]";
}

std::int32_t px(double points, double scale) {
  return static_cast<std::int32_t>(points * scale + 0.5);
}

struct Screen {
  const char* name;
  std::int32_t width, height;
  double scale;
};

enum class Edge { Top, Bottom, Left, Right };
const char* name_of(Edge edge) {
  switch (edge) {
    case Edge::Top:
      return "top";
    case Edge::Bottom:
      return "bottom";
    case Edge::Left:
      return "left";
    case Edge::Right:
      return "right";
  }
  return "?";
}

// What the tray reports of the icon: its square, or the point of a click
// inside it (a rectangle of no size, or of one pixel).
enum class Report { Icon, EmptyPoint, PixelPoint };
const char* name_of(Report report) {
  switch (report) {
    case Report::Icon:
      return "icon";
    case Report::EmptyPoint:
      return "0x0 point";
    case Report::PixelPoint:
      return "1x1 point";
  }
  return "?";
}

// One desktop: a tray 30 points deep along `edge` of the screen, reserving
// its strip (the work area leaves it out) or not, with a 24-point icon at
// `along` pixels from the start of the tray's edge.
struct Desktop {
  Screen screen;
  Edge edge;
  bool reserves;
  std::int32_t along;
  Report report;

  std::int32_t depth() const { return px(30, screen.scale); }
  std::int32_t icon_size() const { return px(24, screen.scale); }

  Box work_area() const {
    Box area{0, 0, screen.width, screen.height};
    if (!reserves) return area;
    switch (edge) {
      case Edge::Top:
        area.top = depth();
        break;
      case Edge::Bottom:
        area.bottom -= depth();
        break;
      case Edge::Left:
        area.left = depth();
        break;
      case Edge::Right:
        area.right -= depth();
        break;
    }
    return area;
  }

  MonitorInfo monitor() const {
    const Box area = work_area();
    return {{area.left, area.top},
            {static_cast<std::uint32_t>(area.right - area.left),
             static_cast<std::uint32_t>(area.bottom - area.top)},
            screen.scale};
  }

  Box icon() const {
    const std::int32_t inset = (depth() - icon_size()) / 2;
    const std::int32_t far_inset = inset + icon_size();
    switch (edge) {
      case Edge::Top:
        return {along, inset, along + icon_size(), far_inset};
      case Edge::Bottom:
        return {along, screen.height - far_inset, along + icon_size(), screen.height - inset};
      case Edge::Left:
        return {inset, along, far_inset, along + icon_size()};
      case Edge::Right:
        return {screen.width - far_inset, along, screen.width - inset, along + icon_size()};
    }
    return {};
  }

  // What the positioner stores: the icon, or the click at its middle.
  Box reported() const {
    const Box i = icon();
    const std::int32_t x = (i.left + i.right) / 2;
    const std::int32_t y = (i.top + i.bottom) / 2;
    switch (report) {
      case Report::Icon:
        return i;
      case Report::EmptyPoint:
        return {x, y, x, y};
      case Report::PixelPoint:
        return {x, y, x + 1, y + 1};
    }
    return i;
  }

  TrayRect tray_rect() const {
    const Box r = reported();
    return {static_cast<double>(r.left), static_cast<double>(r.top),
            static_cast<double>(r.right - r.left), static_cast<double>(r.bottom - r.top)};
  }

  std::string name() const {
    return std::string(screen.name) + ", tray along the " + name_of(edge) +
           (reserves ? " reserving its strip" : " reserving nothing") + ", icon at " +
           std::to_string(along) + ", " + name_of(report);
  }
};

// Where the panel of `size` belongs on `desktop`, worked out from the desktop
// alone: its edge that faces the tray on the tray's side of the work area, or
// right against the icon when the work area covers the tray, and across that
// edge under the icon (between the side margins) or centred on it (between
// the margins at the top and the bottom). Only a panel with no room for it
// there lies elsewhere: at the work area's far end, still inside.
Box expected_box(const Desktop& desktop, PhysicalSize size) {
  const Box area = desktop.work_area();
  const Box icon = desktop.reported();
  const std::int32_t w = static_cast<std::int32_t>(size.width);
  const std::int32_t h = static_cast<std::int32_t>(size.height);
  const std::int32_t margin = px(12, desktop.screen.scale);
  const std::int32_t under = std::clamp(icon.left + (icon.right - icon.left) / 2 - w / 2,
                                        area.left + margin, area.right - margin - w);
  // (Without room for the margins, between the work area's top and bottom.)
  const bool margins_fit = area.top + margin <= area.bottom - margin - h;
  const std::int32_t beside =
      std::clamp((icon.top + icon.bottom) / 2 - h / 2, margins_fit ? area.top + margin : area.top,
                 margins_fit ? area.bottom - margin - h : area.bottom - h);
  switch (desktop.edge) {
    case Edge::Top: {
      const std::int32_t top = std::min(std::max(area.top, icon.bottom), area.bottom - h);
      return {under, top, under + w, top + h};
    }
    case Edge::Bottom: {
      const std::int32_t bottom = std::max(std::min(area.bottom, icon.top), area.top + h);
      return {under, bottom - h, under + w, bottom};
    }
    case Edge::Left: {
      const std::int32_t left = std::max(area.left, icon.right);
      return {left, beside, left + w, beside + h};
    }
    case Edge::Right: {
      const std::int32_t right = std::min(area.right, icon.left);
      return {right - w, beside, right, beside + h};
    }
  }
  return {};
}

bool inside(const Box& inner, const Box& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

bool overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::vector<Desktop> desktops() {
  const Screen screens[] = {
      {"1920x1080", 1920, 1080, 1.0},
      {"1024x600", 1024, 600, 1.0},
      {"1920x1080 at scale 2", 1920, 1080, 2.0},
      {"2560x1600 at scale 1.5", 2560, 1600, 1.5},
  };
  std::vector<Desktop> all;
  for (const Screen& screen : screens) {
    const std::int32_t icon = px(24, screen.scale);
    for (const Edge edge : {Edge::Top, Edge::Bottom, Edge::Left, Edge::Right}) {
      const bool sideways = edge == Edge::Left || edge == Edge::Right;
      const std::int32_t length = sideways ? screen.height : screen.width;
      // Along a top or bottom tray: the middle, and near the right end;
      // along a side tray: the middle, high up and low down (still clear of
      // the bands along the top and the bottom).
      std::vector<std::int32_t> places{length / 2 - icon / 2};
      if (sideways) {
        places.push_back(px(60, screen.scale));
        places.push_back(length - px(80, screen.scale) - icon);
      } else {
        places.push_back(length - 3 * icon);
      }
      for (const bool reserves : {true, false}) {
        for (const std::int32_t along : places) {
          for (const Report report : {Report::Icon, Report::EmptyPoint, Report::PixelPoint}) {
            all.push_back({screen, edge, reserves, along, report});
          }
        }
      }
    }
  }
  return all;
}

// The panel's rectangle checked against where it belongs and the screen.
void expect_placed(const Desktop& desktop, const qp::shell::fake::FakeWindow& panel,
                   PhysicalSize size, const std::string& when) {
  const Box placed = box_of(panel.position(), panel.size());
  const Box expected = expected_box(desktop, size);
  const std::string what = desktop.name() + ", " + when + ": the panel at " + text_of(placed);
  EXPECT_EQ(panel.size(), size) << what;
  EXPECT_EQ(text_of(placed), text_of(expected)) << what;
  EXPECT_TRUE(inside(placed, desktop.work_area())) << what;
  const Box area = desktop.work_area();
  const bool room_against_the_tray =
      desktop.edge == Edge::Top
          ? area.bottom - desktop.reported().bottom >= placed.bottom - placed.top
      : desktop.edge == Edge::Bottom
          ? desktop.reported().top - area.top >= placed.bottom - placed.top
          : true;
  // (A point tells nothing of the icon around it: only the point is kept clear.)
  if (room_against_the_tray) {
    EXPECT_FALSE(overlap(placed, desktop.reported())) << what;
  }
}

TEST_F(PanelEdgesTest, AClickPlacesThePanelAgainstTheTrayAndTheFitsKeepItThere) {
  const auto all = desktops();
  // 4 screens; along the top and the bottom 2 places, along the sides 3;
  // reserving or not; the icon or a point of 2 kinds.
  ASSERT_EQ(all.size(), 4u * (2 * 2 * 2 * 3 + 2 * 3 * 2 * 3));
  for (const Desktop& desktop : all) {
    state_->set_fit({});
    const double s = desktop.screen.scale;
    const MonitorInfo monitor = desktop.monitor();
    const std::uint32_t area_height = monitor.work_area_size.height;
    auto app = qp::shell::fake::FakeApp::create();
    auto panel = qp::testing::placed_panel(
        *app, monitor,
        {static_cast<std::uint32_t>(px(380, s)), static_cast<std::uint32_t>(px(620, s))}, {0, 0});
    app->tray_rect_state().store(desktop.tray_rect());

    // Clicked before the page has fitted the panel: the window still has
    // its first size, which may be taller than a short work area.
    qp::show_panel(app, *state_);
    const PhysicalSize first{static_cast<std::uint32_t>(px(380, s)),
                             std::min(static_cast<std::uint32_t>(px(620, s)), area_height)};
    expect_placed(desktop, *panel, first, "on the click");

    // The page fits the panel to its rows, then opens the double-size game,
    // then comes back.
    qp::fit_panel(app, *state_, 380, 382);
    const PhysicalSize rows{static_cast<std::uint32_t>(px(380, s)),
                            static_cast<std::uint32_t>(px(382, s))};
    expect_placed(desktop, *panel, rows, "fitted to its rows");
    const Box at_rows = box_of(panel->position(), panel->size());

    qp::fit_panel(app, *state_, 760, 480);
    const Box wide = box_of(panel->position(), panel->size());
    const std::string what = desktop.name() + ", at double size: " + text_of(wide);
    EXPECT_TRUE(inside(wide, desktop.work_area())) << what;
    switch (desktop.edge) {
      case Edge::Top:
        EXPECT_EQ(wide.top, at_rows.top) << what;
        break;
      case Edge::Bottom:
        EXPECT_EQ(wide.bottom, at_rows.bottom) << what;
        break;
      case Edge::Left:
        EXPECT_EQ(wide.left, at_rows.left) << what;
        break;
      case Edge::Right:
        EXPECT_EQ(wide.right, at_rows.right) << what;
        break;
    }

    qp::fit_panel(app, *state_, 380, 382);
    EXPECT_EQ(text_of(box_of(panel->position(), panel->size())), text_of(at_rows))
        << desktop.name() << ", back at its rows";
  }
}

struct FigureCase {
  const char* name;
  MonitorInfo monitor;
  TrayRect tray;
  PhysicalSize first_size;  // the window's size before the page fits it
  PhysicalPosition on_click;
  PhysicalSize placed_size;
  PhysicalPosition fitted;  // after the page fits it to its rows (380 x 382 points)
};

// The desktops of the reports, in figures.
TEST_F(PanelEdgesTest, TheReportedDesktopsInFigures) {
  const FigureCase cases[] = {
      {"trayer along the left edge, reserving nothing, icon at (1, 436)",
       {{0, 0}, {1920, 1080}, 1.0},
       {1, 436, 24, 24},
       {380, 382},
       {25, 257},
       {380, 382},
       {25, 257}},
      {"the same tray reserving its strip",
       {{26, 0}, {1894, 1080}, 1.0},
       {1, 436, 24, 24},
       {380, 382},
       {26, 257},
       {380, 382},
       {26, 257}},
      {"a tray along the right edge, icon in the middle",
       {{0, 0}, {1920, 1080}, 1.0},
       {1895, 528, 24, 24},
       {380, 382},
       {1515, 349},
       {380, 382},
       {1515, 349}},
      {"a side tray's icon near the top: the panel keeps the top margin",
       {{0, 0}, {1920, 1080}, 1.0},
       {1, 50, 24, 24},
       {380, 382},
       {25, 12},
       {380, 382},
       {25, 12}},
      {"tint2 along the bottom of 1024 x 600, clicked before the page fits",
       {{0, 0}, {1024, 570}, 1.0},
       {990, 573, 24, 24},
       {380, 620},
       {632, 0},
       {380, 570},
       {632, 188}},
      {"tint2 along the bottom of 1920 x 1080 at scale 2, clicked before the page fits",
       {{0, 0}, {1920, 1050}, 2.0},
       {1850, 1053, 48, 24},
       {760, 1240},
       {1136, 0},
       {760, 1050},
       {1136, 286}},
      {"a click's point on a bar along the left edge",
       {{0, 0}, {1920, 1080}, 1.0},
       {14, 700, 0, 0},
       {380, 382},
       {14, 509},
       {380, 382},
       {14, 509}},
      {"a click's point on a bar along the bottom",
       {{0, 0}, {1920, 1050}, 1.0},
       {600, 1065, 1, 1},
       {380, 382},
       {410, 668},
       {380, 382},
       {410, 668}},
      {"a click's point in the upper half, away from every edge: under it",
       {{0, 0}, {1920, 1080}, 1.0},
       {900, 300, 0, 0},
       {380, 382},
       {710, 300},
       {380, 382},
       {710, 300}},
      {"a click's point in the lower half, away from every edge: above it",
       {{0, 0}, {1920, 1080}, 1.0},
       {900, 800, 1, 1},
       {380, 382},
       {710, 418},
       {380, 382},
       {710, 418}},
  };
  for (const auto& c : cases) {
    auto app = qp::shell::fake::FakeApp::create();
    auto panel = qp::testing::placed_panel(*app, c.monitor, c.first_size, {0, 0});
    app->tray_rect_state().store(c.tray);
    qp::show_panel(app, *state_);
    EXPECT_EQ(panel->position(), c.on_click) << c.name;
    EXPECT_EQ(panel->size(), c.placed_size) << c.name;
    qp::fit_panel(app, *state_, 380, 382);
    EXPECT_EQ(panel->position(), c.fitted) << c.name;
  }
}

// Without the tray's rectangle the placement is the one of a menu bar: the
// panel's top on the work area's top, and a panel taller than the work area
// cut to it.
TEST_F(PanelEdgesTest, WithoutATrayRectangleATallPanelIsCutToTheWorkArea) {
  auto panel = qp::testing::placed_panel(*app_, {{0, 30}, {1024, 570}, 1.0}, {380, 620}, {300, 0});
  qp::show_panel(app_, *state_);
  EXPECT_EQ(panel->position(), (PhysicalPosition{300, 30}));
  EXPECT_EQ(panel->size(), (PhysicalSize{380, 570}));
  EXPECT_EQ(panel->actions(), (std::vector<std::string>{"set_size 380,570", "set_position 300,30",
                                                        "show", "set_focus"}));
}

}  // namespace
