// Which host shows the tray icon as the desktop's hosts come and go.
#include "lib/tray_host_choice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qp::TrayHostChoice;
using qp::shell::TrayHosts;
using qp::shell::TrayWay;
using StandIn = TrayHostChoice::StandIn;

// This line comes at most once for a choice: a later change of host gives its own "shown" line
// alone, as when SX follows X. If the first wait ends in vain, the line is held back until a host
// does show the icon.
constexpr const char* kInstalled = "[quibblepad] tray icon installed";
constexpr const char* kAsItem = "[quibblepad] tray icon shown as a StatusNotifierItem";
constexpr const char* kInXEmbed = "[quibblepad] tray icon shown in the XEmbed system tray";
constexpr const char* kNotShown =
    "[quibblepad] tray icon not shown: no system tray has taken it within 5 s";

// What the shell sees: a watcher with a host (S), an embedding XEmbed tray
// (X), the XEmbed icon offered in vain for the whole wait (W).
TrayHosts hosts(const std::string& seen) {
  // The letters are looked up independently, so their order is free and "SX" sets two flags at
  // once.
  return {.status_notifier = seen.find('S') != std::string::npos,
          .xembed = seen.find('X') != std::string::npos,
          .xembed_waited = seen.find('W') != std::string::npos};
}

struct Expected {
  const char* seen;
  TrayWay way;
  // Compared exactly and in order; an empty list means the step has nothing new to say.
  std::vector<std::string> lines;
  // Show and Close mark the moment of change and Keep leaves things alone: of two W steps in a
  // row, the first gives Show and the second Keep.
  StandIn stand_in;
};

struct Story {
  const char* name;
  std::vector<Expected> steps;
};

TEST(TrayHostChoice, EachStoryOfHostsGivesItsWaysLinesAndStandIn) {
  const auto item = TrayWay::StatusNotifierItem;
  const auto xembed = TrayWay::XEmbed;
  // With no host at all the way is XEmbed, so the icon stays on offer there. The not-shown line
  // needs W, because a gap between two hosts is no failure yet.
  const Story stories[] = {
      {"a watcher with a host is taken before an XEmbed tray",
       {{"SX", item, {kInstalled, kAsItem}, StandIn::Keep}}},
      {"an XEmbed tray alone",
       {{"", xembed, {}, StandIn::Keep}, {"X", xembed, {kInstalled, kInXEmbed}, StandIn::Keep}}},
      {"a watcher that appears later takes the icon from the XEmbed tray",
       {{"X", xembed, {kInstalled, kInXEmbed}, StandIn::Keep},
        {"SX", item, {kAsItem}, StandIn::Keep},
        {"S", item, {}, StandIn::Keep}}},
      {"a watcher that goes hands over to the XEmbed tray",
       {{"S", item, {kInstalled, kAsItem}, StandIn::Keep},
        {"", xembed, {}, StandIn::Keep},
        {"X", xembed, {kInXEmbed}, StandIn::Keep}}},
      {"a watcher that goes with no XEmbed tray leaves the stand-in once the wait is over",
       {{"S", item, {kInstalled, kAsItem}, StandIn::Keep},
        {"", xembed, {}, StandIn::Keep},
        {"W", xembed, {kNotShown}, StandIn::Show},
        {"W", xembed, {}, StandIn::Keep}}},
      {"no host at all, then a watcher with a host",
       {{"", xembed, {}, StandIn::Keep},
        {"W", xembed, {kNotShown}, StandIn::Show},
        {"S", item, {kInstalled, kAsItem}, StandIn::Close}}},
      {"an XEmbed tray that goes and comes back",
       {{"X", xembed, {kInstalled, kInXEmbed}, StandIn::Keep},
        {"", xembed, {}, StandIn::Keep},
        {"X", xembed, {kInXEmbed}, StandIn::Keep}}},
      {"an XEmbed tray that goes with a watcher there",
       {{"X", xembed, {kInstalled, kInXEmbed}, StandIn::Keep},
        {"S", item, {kAsItem}, StandIn::Keep}}},
  };
  for (const auto& story : stories) {
    // One choice lives through the whole story, since its answers depend on the steps before; a
    // new one per story starts with nothing said.
    TrayHostChoice choice;
    for (const auto& expected : story.steps) {
      const auto step = choice.update(hosts(expected.seen));
      EXPECT_EQ(step.way, expected.way) << story.name << " / " << expected.seen;
      EXPECT_EQ(step.lines, expected.lines) << story.name << " / " << expected.seen;
      EXPECT_EQ(step.stand_in, expected.stand_in) << story.name << " / " << expected.seen;
    }
  }
}

}  // namespace
