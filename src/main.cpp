// Quibblepad: a menu-bar agent whose every setting is changed by a game.
#include "lib/startup.hpp"
#include "platform/ports.hpp"
#include "shell/gtk/gtk_builder.hpp"

int main() {
  auto builder = qp::shell::gtk::make_builder();
  qp::run_app(*builder, qp::platform::system_ports());
}
