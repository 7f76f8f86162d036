/*
 * Forwards each factory without arguments to its overload with default options, so both ways share
 * one implementation, and builds the core modules as new instances on each call, the event module
 * before the window module.
 */
#include "shell/facilities/facilities.hpp"

#include "shell/facilities/core_modules.hpp"

namespace qp::shell::facilities {

std::unique_ptr<Facility> make_opener() { return make_opener(OpenerOptions{}); }
std::unique_ptr<Facility> make_store() { return make_store(StoreFacilityOptions{}); }
std::unique_ptr<Facility> make_http() { return make_http(HttpOptions{}); }
std::unique_ptr<Facility> make_autostart() { return make_autostart(AutostartOptions{}); }

std::vector<std::unique_ptr<Facility>> core_modules() {
  std::vector<std::unique_ptr<Facility>> modules;
  modules.push_back(make_event_module());
  modules.push_back(make_window_module());
  return modules;
}

}  // namespace qp::shell::facilities
