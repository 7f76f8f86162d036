// Which of the desktop's hosts shows the tray icon: a StatusNotifierItem where
// a watcher with a registered host is on the session bus, else the XEmbed
// icon; the window that stands in for the icon once neither has taken it in
// time. A host that goes away hands the icon to what remains.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/types.hpp"

namespace qp {

class TrayHostChoice {
 public:
  enum class StandIn { Keep, Show, Close };
  struct Step {
    shell::TrayWay way = shell::TrayWay::XEmbed;
    std::vector<std::string> lines;  // for standard error, in order
    StandIn stand_in = StandIn::Keep;
  };

  // The next step for what the shell sees now.
  Step update(const shell::TrayHosts& hosts);

 private:
  bool installed_ = false;
  std::optional<shell::TrayWay> shown_by_;  // nothing while no host shows it
  bool stand_in_shown_ = false;
};

}  // namespace qp
