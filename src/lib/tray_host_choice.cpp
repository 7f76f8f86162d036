#include "lib/tray_host_choice.hpp"

#include <chrono>

#include "lib/tray.hpp"

namespace qp {

namespace {

std::string shown_line(shell::TrayWay way) {
  return way == shell::TrayWay::StatusNotifierItem
             ? "[quibblepad] tray icon shown as a StatusNotifierItem"
             : "[quibblepad] tray icon shown in the XEmbed system tray";
}

}  // namespace

TrayHostChoice::Step TrayHostChoice::update(const shell::TrayHosts& hosts) {
  Step step;
  step.way = hosts.status_notifier ? shell::TrayWay::StatusNotifierItem : shell::TrayWay::XEmbed;
  // An XEmbed icon embedded while the item is chosen is being withdrawn.
  const bool shown = hosts.status_notifier || hosts.xembed;
  const std::optional<shell::TrayWay> shown_by =
      shown ? std::optional<shell::TrayWay>(step.way) : std::nullopt;
  // Moving from XEmbed to the item adds a shown line, but installed_ keeps the installed line to
  // the first time.
  if (shown_by && shown_by != shown_by_) {
    if (!installed_) step.lines.emplace_back("[quibblepad] tray icon installed");
    installed_ = true;
    step.lines.push_back(shown_line(*shown_by));
  }
  // Emptied when no host is left, so that a returning host is announced again.
  shown_by_ = shown_by;
  if (shown && stand_in_shown_) {
    step.stand_in = StandIn::Close;
    stand_in_shown_ = false;
  } else if (!shown && hosts.xembed_waited && !stand_in_shown_) {
    step.lines.push_back("[quibblepad] tray icon not shown: no system tray has taken it within " +
                         std::to_string(kTrayEmbedWait.count() / 1000) + " s");
    step.stand_in = StandIn::Show;
    stand_in_shown_ = true;
  }
  return step;
}

}  // namespace qp
