// The tray icon on the desktop's system tray: clicks become tray events with
// the icon's rectangle, the right click opens the menu, items report their id.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "config/window_icon.hpp"
#include "pages.hpp"
#include "shell/gtk/shell_app.hpp"
#include "shell/gtk/tray_template.hpp"
#include "shell/status_notifier/status_notifier_item.hpp"
#include "shell_fixture.hpp"

// X11 macros last: they clash with names in the test framework.
#include <gdk/gdkx.h>

// GtkStatusIcon's own calls are deprecated with it.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qp::shell::gtk::testing {
namespace {

class ShellTrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no display";
  }
};

// Whether an XEmbed system tray runs on the display: it owns the tray
// selection of the default screen.
bool have_system_tray() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* x_display = GDK_DISPLAY_XDISPLAY(display);
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x_display));
  return XGetSelectionOwner(x_display, XInternAtom(x_display, selection.c_str(), False)) != None;
}

std::vector<MenuEntry> program_menu() {
  return {{false, "panel", "Open Quibblepad", true, std::nullopt},
          {false, "settings", "Settings\u2026", true, "CmdOrCtrl+,"},
          {true, "", "", true, std::nullopt},
          {false, "quit", "Quit Quibblepad", true, "CmdOrCtrl+Q"}};
}

std::string describe(const TrayEvent& e) {
  std::string kind;
  switch (e.kind) {
    case TrayEvent::Kind::Click:
      kind = "click";
      break;
    case TrayEvent::Kind::DoubleClick:
      kind = "double";
      break;
    case TrayEvent::Kind::Enter:
      kind = "enter";
      break;
    case TrayEvent::Kind::Move:
      kind = "move";
      break;
    case TrayEvent::Kind::Leave:
      kind = "leave";
      break;
  }
  if (e.kind == TrayEvent::Kind::Move) return kind;
  const char* button = e.button == TrayEvent::Button::Left    ? "left"
                       : e.button == TrayEvent::Button::Right ? "right"
                                                              : "middle";
  return kind + " " + button + (e.state == TrayEvent::ButtonState::Up ? " up" : " down");
}

void xdotool(const std::string& args) {
  const std::string command = "xdotool " + args + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(TrayImage, ItemPixmapsAreArgbInNetworkByteOrder) {
  const RgbaImage image{{0x11, 0x22, 0x33, 0x44, 0xaa, 0xbb, 0xcc, 0xff}, 2, 1};
  EXPECT_EQ(status_notifier::argb32_big_endian(image),
            (std::vector<std::uint8_t>{0x44, 0x11, 0x22, 0x33, 0xff, 0xaa, 0xbb, 0xcc}));
}

TEST_F(ShellTrayTest, TheItemHasTheGlyphInEachSizeHostsDraw) {
  gdk_set_allowed_backends("x11");
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));  // for the theme's colour
  const auto glyph = decode_image(config::tray_icon_png());
  ASSERT_TRUE(glyph);
  const auto pixmaps = item_pixmaps(*glyph);
  ASSERT_EQ(pixmaps.size(), kItemPixmapSizes.size());
  for (std::size_t i = 0; i < pixmaps.size(); ++i) {
    const auto size = static_cast<std::uint32_t>(kItemPixmapSizes[i]);
    EXPECT_EQ(pixmaps[i].width, size);
    EXPECT_EQ(pixmaps[i].height, size);
    ASSERT_EQ(pixmaps[i].rgba.size(), std::size_t{size} * size * 4u);
    int opaque = 0;
    for (std::size_t p = 3; p < pixmaps[i].rgba.size(); p += 4) opaque += pixmaps[i].rgba[p] > 200;
    EXPECT_GT(opaque, 0) << size;
  }
}

TEST(TrayImage, TheTrayPngDecodesToRgbaAndGarbageIsAnError) {
  const auto image = decode_image(config::tray_icon_png());
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_EQ(image->width, 36u);
  EXPECT_EQ(image->height, 36u);
  ASSERT_EQ(image->rgba.size(), 36u * 36u * 4u);
  // A glyph on a transparent ground: some pixels opaque, some clear.
  int opaque = 0;
  int clear = 0;
  for (std::size_t i = 3; i < image->rgba.size(); i += 4) {
    opaque += image->rgba[i] == 255;
    clear += image->rgba[i] == 0;
  }
  EXPECT_GT(opaque, 0);
  EXPECT_GT(clear, 0);
  const std::vector<std::uint8_t> garbage = {0x89, 'P', 'N', 'G', 1, 2, 3};
  EXPECT_FALSE(decode_image(garbage));
  EXPECT_FALSE(pixbuf_from_rgba(RgbaImage{{1, 2, 3}, 2, 2}));
}

TEST_F(ShellTrayTest, ClicksReportTheIconsRectangleAndTheRightClickOpensTheMenu) {
  if (!have_system_tray()) GTEST_SKIP() << "no system tray on this desktop";
  ShellRun run;
  std::vector<TrayEvent> events;
  std::vector<std::string> menu_events;
  std::vector<TrayHosts> reported;
  bool embedded = false;
  bool menu_shown = false;
  GdkRectangle area{};
  guint quit_key = 0;
  GdkModifierType quit_mods{};
  std::vector<std::string> item_texts;
  ShellResult<void> built = {};
  run.on_setup = [&](AppHandle app) {
    auto* shell = dynamic_cast<ShellApp*>(app.get());
    auto icon = app->decode_png(config::tray_icon_png());
    ASSERT_TRUE(icon);
    TraySpec spec;
    spec.id = "main";
    spec.icon = *icon;
    spec.icon_as_template = true;
    spec.menu = program_menu();
    spec.menu_on_left_click = false;
    spec.on_tray_event = [&](const TrayEvent& e) { events.push_back(e); };
    spec.on_menu_event = [&](const MenuEvent& e) { menu_events.push_back(e.id); };
    spec.on_hosts = [&](const TrayHosts& hosts) {
      reported.push_back(hosts);
      return TrayWay::XEmbed;
    };
    spec.embed_wait = std::chrono::hours(1);  // the tray here embeds it long before
    built = app->build_tray_icon(std::move(spec));
    if (!built) {
      app->request_exit(1);
      return;
    }
    ShellTray* tray = shell->tray(0);
    // The XEmbed icon is made once the bus has told that no watcher is there.
    embedded = spin_until([&] {
      return tray->status_icon() != nullptr &&
             gtk_status_icon_is_embedded(tray->status_icon()) != FALSE;
    });
    GtkStatusIcon* status = tray->status_icon();
    // The embedding is reported once, as it happens.
    spin_until([&] { return reported.size() >= 2; });
    if (!embedded) {
      app->request_exit(0);
      return;
    }
    // The tray lays its icons out again as it grows; wait until it is still.
    GdkRectangle last{};
    gint64 still_since = g_get_monotonic_time();
    spin_until([&] {
      gtk_status_icon_get_geometry(status, nullptr, &area, nullptr);
      if (area.x != last.x || area.y != last.y || area.width != last.width) {
        last = area;
        still_since = g_get_monotonic_time();
      }
      return area.width > 1 && g_get_monotonic_time() - still_since > 500 * 1000;
    });
    const std::string at =
        std::to_string(area.x + area.width / 2) + " " + std::to_string(area.y + area.height / 2);
    xdotool("mousemove --sync " + at + " click 1");
    spin_until([&] { return events.size() >= 2; });
    // Past the double-click time, so the next clicks do not pair with this one.
    g_usleep(600 * 1000);
    xdotool("click --repeat 2 --delay 60 1");
    spin_until([&] { return events.size() >= 7; });
    g_usleep(600 * 1000);
    xdotool("click 3");
    menu_shown = spin_until([&] { return gtk_widget_get_visible(GTK_WIDGET(tray->menu())); });
    GList* items = gtk_container_get_children(GTK_CONTAINER(tray->menu()));
    for (GList* it = items; it != nullptr; it = it->next) {
      GtkWidget* item = GTK_WIDGET(it->data);
      if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
        item_texts.push_back("---");
        continue;
      }
      item_texts.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(item)));
      if (item_texts.back() == "Quit Quibblepad") {
        gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(item))), &quit_key,
                                  &quit_mods);
        gtk_menu_item_activate(GTK_MENU_ITEM(item));
      }
    }
    g_list_free(items);
    gtk_menu_popdown(tray->menu());
    spin_until([&] { return !menu_events.empty(); });
    gtk_status_icon_get_geometry(status, nullptr, &area, nullptr);
    app->request_exit(0);
  };
  const int code = run.run(test_context(page_with_script("")));
  ASSERT_TRUE(built) << built.error().message;
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(embedded) << "the system tray did not embed the icon";
  // No watcher on the test's bus: first that, then the XEmbed tray's embedding.
  EXPECT_EQ(reported, (std::vector<TrayHosts>{
                          {.status_notifier = false, .xembed = false, .xembed_waited = false},
                          {.status_notifier = false, .xembed = true, .xembed_waited = false}}));

  std::vector<std::string> kinds;
  for (const auto& e : events) {
    if (e.kind != TrayEvent::Kind::Move) kinds.push_back(describe(e));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"click left down", "click left up", "click left down",
                                             "click left up", "click left down", "double left down",
                                             "click left up", "click right down"}));
  // (The right button's release goes to the menu that its press opened.)
  // The rectangle is the icon's as the event finds it: non-empty and under
  // the pointer that clicked it (the tray may lay its icons out again meanwhile).
  for (const auto& e : events) {
    EXPECT_EQ(e.id, "main");
    const auto* position = std::get_if<PhysicalPosition>(&e.rect_position);
    const auto* size = std::get_if<PhysicalSize>(&e.rect_size);
    ASSERT_TRUE(position && size);
    EXPECT_GT(size->width, 1u);
    EXPECT_GT(size->height, 1u);
    EXPECT_GE(e.pointer.x, position->x);
    EXPECT_LE(e.pointer.x, position->x + static_cast<double>(size->width));
    EXPECT_GE(e.pointer.y, position->y);
    EXPECT_LE(e.pointer.y, position->y + static_cast<double>(size->height));
  }
  EXPECT_TRUE(menu_shown);
  EXPECT_EQ(item_texts, (std::vector<std::string>{"Open Quibblepad", "Settings\u2026", "---",
                                                  "Quit Quibblepad"}));
  EXPECT_EQ(quit_key, static_cast<guint>(GDK_KEY_q));
  EXPECT_EQ(quit_mods, GDK_CONTROL_MASK);
  EXPECT_EQ(menu_events, std::vector<std::string>{"quit"});
}

}  // namespace
}  // namespace qp::shell::gtk::testing
