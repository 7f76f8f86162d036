// The shell's notice window: its text and buttons, the button ids it reports,
// and closing that only hides it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages.hpp"
#include "shell/gtk/shell_app.hpp"
#include "shell_fixture.hpp"

namespace qp::shell::gtk::testing {
namespace {

// Skipping in SetUp keeps the test body from running, so tests on this fixture need no display
// check of their own.
class ShellNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no display";
  }
};

// Walks the widget tree depth first and keeps the containers' child order, which the label and
// default-button checks rely on. A button is not searched further, and a widget that is neither
// button nor container adds nothing.
std::vector<GtkButton*> buttons_in(GtkWidget* widget) {
  std::vector<GtkButton*> found;
  if (GTK_IS_BUTTON(widget)) {
    found.push_back(GTK_BUTTON(widget));
    return found;
  }
  if (!GTK_IS_CONTAINER(widget)) return found;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* it = children; it != nullptr; it = it->next) {
    const auto inner = buttons_in(GTK_WIDGET(it->data));
    found.insert(found.end(), inner.begin(), inner.end());
  }
  // Frees only the list's nodes; the widgets still belong to their container.
  g_list_free(children);
  return found;
}

// The handler keeps a reference to `chosen`, so the vector must live as long as a button may be
// clicked.
NoticeSpec notice_of(std::vector<NoticeButton> buttons, std::vector<std::string>& chosen) {
  return {.id = "tray-stand-in",
          .title = "Quibblepad",
          .text = "No tray here.",
          .buttons = std::move(buttons),
          .on_button = [&chosen](std::string_view id) { chosen.emplace_back(id); }};
}

// The whole sequence runs inside the setup hook, which stores what it saw in locals; they are
// checked once the loop has ended.
TEST_F(ShellNoticeTest, ItShowsItsButtonsReportsTheirIdsAndClosingHidesIt) {
  ShellRun run;
  std::vector<std::string> chosen;
  std::vector<std::string> texts;
  std::string role;
  std::string title;
  bool shown = false;
  bool default_is_first = false;
  bool hidden_by_close = false;
  bool same_window_again = false;
  bool hidden_by_program = false;
  ShellResult<void> result = {};
  run.on_setup = [&](AppHandle app) {
    auto* shell = dynamic_cast<ShellApp*>(app.get());
    result = app->show_notice(
        notice_of({{"panel", "Open Quibblepad"}, {"quit", "Quit Quibblepad"}}, chosen));
    ShellNotice* notice = shell->notice("tray-stand-in");
    // Exit code 1 fails the first check after the run, before the unset results are compared.
    if (!result || notice == nullptr) return app->request_exit(1);
    GtkWindow* window = notice->window();
    shown = spin_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)) != FALSE; });
    role = gtk_window_get_role(window) != nullptr ? gtk_window_get_role(window) : "";
    title = gtk_window_get_title(window) != nullptr ? gtk_window_get_title(window) : "";
    const auto buttons = buttons_in(GTK_WIDGET(window));
    for (GtkButton* button : buttons) texts.emplace_back(gtk_button_get_label(button));
    default_is_first =
        !buttons.empty() && gtk_window_get_default_widget(window) == GTK_WIDGET(buttons.front());
    // Clicked last to first, so the expected ids are "quit" then "panel"; reporting them in
    // creation order would fail.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) gtk_button_clicked(*it);

    // The window manager's close hides it; the program goes on.
    gtk_window_close(window);
    // GTK carries out the close from the main loop, so the window is still visible until the loop
    // has turned.
    hidden_by_close =
        spin_until([&] { return gtk_widget_get_visible(GTK_WIDGET(window)) == FALSE; });
    // Shown again, it is the same window with the buttons it was made with.
    std::vector<std::string> unused;
    // Asks for one button called "Other", yet two must be found below, which shows that the second
    // spec did not rebuild the window.
    result = app->show_notice(notice_of({{"other", "Other"}}, unused));
    same_window_again = shell->notice("tray-stand-in") == notice &&
                        spin_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }) &&
                        buttons_in(GTK_WIDGET(window)).size() == 2;
    app->close_notice("tray-stand-in");
    // Checked without turning the loop: close_notice must hide the window before it returns.
    hidden_by_program = gtk_widget_get_visible(GTK_WIDGET(window)) == FALSE;
    app->request_exit(0);
  };
  ASSERT_EQ(run.run(test_context(page_with_script(""))), 0);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_TRUE(shown);
  EXPECT_EQ(role, "tray-stand-in");
  EXPECT_EQ(title, "Quibblepad");
  EXPECT_EQ(texts, (std::vector<std::string>{"Open Quibblepad", "Quit Quibblepad"}));
  EXPECT_TRUE(default_is_first);
  EXPECT_EQ(chosen, (std::vector<std::string>{"quit", "panel"}));
  EXPECT_TRUE(hidden_by_close);
  EXPECT_TRUE(same_window_again);
  EXPECT_TRUE(hidden_by_program);
}

}  // namespace
}  // namespace qp::shell::gtk::testing
