// The running-apps list over doubles of the workspace and the process calls.
#include "commands/running_apps.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "doubles/error_json.hpp"
#include "doubles/test_ports.hpp"

namespace {

using qp::AppKind;
using qp::RunningApp;
using qp::doubles::app;
using qp::doubles::kOwnPid;
using qp::doubles::kUser;

// Each test starts with the program's own chain already in the process table. The terminal and the
// program belong to the user, have measured memory and lie outside the system folders, so only
// their relation to the program keeps them off the list. The exact list sizes in the tests below
// therefore check that exclusion as well.
class RunningApps : public ::testing::Test {
 protected:
  RunningApps() {
    t_.processes.self_pid = kOwnPid;
    t_.processes.self_uid = kUser;
    // launchd -> terminal -> shell -> the program -> its child.
    t_.processes.add(1).parent(0).user(0).exe("/sbin/launchd").memory(1);
    t_.processes.add(300)
        .parent(1)
        .user(kUser)
        .exe("/Applications/Term.app/Contents/MacOS/Term")
        .memory(9);
    t_.processes.add(400).parent(300).user(kUser).exe("/bin/zsh").memory(9);
    t_.processes.add(kOwnPid)
        .parent(400)
        .user(kUser)
        .exe("/Applications/Quibblepad.app/Contents/MacOS/q")
        .memory(9);
  }

  // Runs the listing and checks for success and for released workspace objects on behalf of every
  // test that calls it. EXPECT_TRUE does not end the test, so a failed listing still has to return
  // something: an empty vector, with the failure already recorded.
  std::vector<RunningApp> list() {
    auto listed = qp::list_apps(t_.ports);
    EXPECT_TRUE(listed) << (listed ? "" : qp::doubles::error_json(listed.error()).dump());
    EXPECT_EQ(t_.workspace.live_objects(), 0) << "every workspace object is released";
    return listed ? *listed : std::vector<RunningApp>{};
  }

  // "App<i>" with pid 100 + i, its one process measuring `bytes`.
  void add_numbered_app(std::int32_t i, std::uint64_t bytes) {
    // The pid is the application's own and the path lies inside its bundle, so the process is
    // folded into the application and its bytes become the entry's size. Keep i below 200: 100 +
    // 200 would be pid 300, which the fixture has given to the terminal.
    const std::string name = "App" + std::to_string(i);
    t_.workspace.apps.push_back(
        app(100 + i, name, "com.example." + name, "/Applications/" + name + ".app"));
    t_.processes.add(100 + i)
        .user(kUser)
        .exe("/Applications/" + name + ".app/Contents/MacOS/x")
        .memory(bytes);
  }

  // Returns the first entry with that name, or nullptr if there is none. The pointer leads into
  // the caller's vector, so it must not be used after that vector is changed or destroyed, and a
  // temporary list must not be passed in.
  static const RunningApp* find(const std::vector<RunningApp>& apps, std::string_view name) {
    auto found = std::ranges::find(apps, name, &RunningApp::name);
    return found == apps.end() ? nullptr : &*found;
  }

  qp::doubles::TestPorts t_;
};

TEST_F(RunningApps, AuxiliaryProcessesInsideTheBundleAreFoldedIntoTheApplication) {
  t_.workspace.apps = {app(100, "Foo", "com.example.foo", "/Applications/Foo.app")};
  t_.processes.add(100)
      .user(kUser)
      .started(1'700'000'123, 456)
      .exe("/Applications/Foo.app/Contents/MacOS/Foo")
      .memory(50);
  t_.processes.add(101)
      .user(kUser)
      .exe("/Applications/Foo.app/Contents/Frameworks/H.app/Contents/MacOS/H")
      .memory(30);
  // These two paths begin with the text /Applications/Foo.app but go on with more of the folder's
  // name instead of a slash. A plain prefix test would fold them in and give Foo 92 bytes instead
  // of 80.
  t_.processes.add(102).user(kUser).exe("/Applications/Foo.app2/tool").memory(7);
  t_.processes.add(103).user(kUser).exe("/Applications/Foo.apple").memory(5);

  auto apps = list();
  ASSERT_EQ(apps.size(), 3u);
  // The size is 50 + 30 = 80, the main process and the helper. The start time comes from the
  // application's own process and is in microseconds: 1'700'000'123 s times 1'000'000, plus 456.
  EXPECT_EQ(apps[0], (RunningApp{100, "Foo", AppKind::App, "com.example.foo",
                                 "/Applications/Foo.app", 1'700'000'123'000'456u, 80}));
  const RunningApp* tool = find(apps, "tool");
  ASSERT_NE(tool, nullptr) << "a path that only starts with the bundle's name is not inside it";
  // A process that belongs to no application takes its name from the last part of its path and has
  // an empty bundle id. Its start time here is the one the double gives when a test sets none.
  EXPECT_EQ(*tool, (RunningApp{102, "tool", AppKind::Process, "", "/Applications/Foo.app2/tool",
                               1'700'000'000'000'000u, 7}));
  ASSERT_NE(find(apps, "Foo.apple"), nullptr);
}

TEST_F(RunningApps, FootprintsReadWithTheRecordsAreNotAskedForAgain) {
  t_.workspace.apps = {app(100, "Foo", "com.example.foo", "/Applications/Foo.app")};
  t_.processes.add(100).user(kUser).exe("/Applications/Foo.app/Contents/MacOS/Foo").memory(50);
  t_.processes.add(101).user(kUser).exe("/Applications/Foo.app/Contents/MacOS/Helper").memory(30);
  t_.processes.add(102).user(kUser).exe("/opt/x/tool").memory(7);
  // One process without a footprint and one with a footprint of zero. Both must drop out in either
  // mode, which is why only Foo and tool remain.
  t_.processes.add(103).user(kUser).exe("/opt/x/unmeasured");
  t_.processes.add(104).user(kUser).exe("/opt/x/empty").memory(0);

  std::vector<RunningApp> asked_apart, read_along;
  // With reads_like_proc set, the walk hands over the footprints along with the records, and the
  // listing must make no separate call for them. Without it, the listing has to ask for each one.
  // The counter is cleared in each round so that the calls of the first do not count in the
  // second.
  for (bool along : {false, true}) {
    t_.processes.reads_like_proc = along;
    t_.processes.footprint_calls = 0;
    (along ? read_along : asked_apart) = list();
    if (along) {
      EXPECT_EQ(t_.processes.footprint_calls, 0);
    } else {
      EXPECT_GE(t_.processes.footprint_calls, 5) << "every candidate is measured on its own";
    }
  }
  EXPECT_EQ(read_along, asked_apart);
  ASSERT_EQ(read_along.size(), 2u);
  EXPECT_EQ(read_along[0].name, "Foo");
  EXPECT_EQ(read_along[0].bytes, 80u);
  EXPECT_EQ(read_along[1].name, "tool");
}

TEST_F(RunningApps, StartTimesLeftOutOfTheWalkAreReadForTheListedProcessesOnly) {
  // Sixteen processes of 100 to 115 bytes compete for fourteen places. Normally p15 to p2 would be
  // listed; with p14 ended, p1 moves up into the last place and p0 stays out.
  for (std::int32_t i = 0; i < 16; ++i) {
    auto& spec = t_.processes.add(600 + i)
                     .user(kUser)
                     .started(1'700'000'000 + static_cast<std::uint64_t>(i), 10 + i)
                     .exe("/opt/p/p" + std::to_string(i))
                     .memory(100 + static_cast<std::uint64_t>(i));
    // This process is present during the walk, with its memory, but is gone when its start time is
    // read afterwards. The listing must then fill the place from the next candidate rather than
    // return thirteen entries.
    if (i == 14) spec.ends_after_walk();  // the second largest
  }
  std::vector<RunningApp> expected;
  for (std::int32_t i = 15; i >= 1; --i) {
    if (i == 14) continue;
    // For i = 15 the start time is 1'700'000'015 s and 25 microseconds, so 1'700'000'015'000'025.
    // Every process has its own value, so a start time given to the wrong entry would show.
    expected.push_back({600 + i, "p" + std::to_string(i), AppKind::Process, "",
                        "/opt/p/p" + std::to_string(i),
                        (1'700'000'000u + static_cast<std::uint64_t>(i)) * 1'000'000u + 10u +
                            static_cast<std::uint64_t>(i),
                        100u + static_cast<std::uint64_t>(i)});
  }
  // Whether the walk reads the start times or leaves them to the end, the
  // list is the same: the ended process is absent and the next one moves up.
  for (bool like_proc : {false, true}) {
    t_.processes.reads_like_proc = like_proc;
    t_.processes.record_calls = 0;
    EXPECT_EQ(list(), expected) << like_proc;
    if (like_proc) {
      // Reading the start time of every candidate would take 16 calls. p0 must not be read,
      // because the fourteen places are full before its turn comes.
      EXPECT_EQ(t_.processes.record_calls, 15) << "the fourteen listed and the one that ended";
    }
  }
}

TEST_F(RunningApps, SystemPathsAreLeftOutUnlessTheyBelongToAnApplication) {
  // A process can belong to an application in two ways, and either outweighs a system path: Calc's
  // two processes lie inside its bundle under /System, while Tool's process runs from /usr/libexec
  // but has the application's own pid.
  t_.workspace.apps = {app(200, "Calc", "com.example.calc", "/System/Applications/Calc.app"),
                       app(210, "Tool", "com.example.tool", "/Applications/Tool.app")};
  t_.processes.add(200)
      .user(kUser)
      .exe("/System/Applications/Calc.app/Contents/MacOS/Calc")
      .memory(10);
  t_.processes.add(201)
      .user(kUser)
      .exe("/System/Applications/Calc.app/Contents/XPCServices/x")
      .memory(5);
  t_.processes.add(210)
      .user(kUser)
      .exe("/usr/libexec/tool-runner")
      .memory(40);  // the app's own pid
  t_.processes.add(220).user(kUser).exe("/usr/local/bin/server").memory(20);
  // From here on the sizes are 999, so a system process that slipped through would come first in
  // the list and not be lost further down.
  t_.processes.add(221).user(kUser).exe("/usr/bin/ssh-agent").memory(999);
  t_.processes.add(222).user(kUser).exe("/System/Library/CoreServices/x").memory(999);
  t_.processes.add(223).user(kUser).exe("/bin/sleep").memory(999);
  t_.processes.add(224).user(kUser).exe("/sbin/thing").memory(999);
  t_.processes.add(225).user(kUser).exe("/Library/Apple/usr/x").memory(999);

  auto apps = list();
  ASSERT_EQ(apps.size(), 3u);
  // Tool has 40, server 20 and Calc 10 + 5 = 15. Calc comes last, which shows that the order
  // follows the folded sum and not the order in the workspace.
  EXPECT_EQ(apps[0].name, "Tool");
  EXPECT_EQ(apps[0].bytes, 40u);
  EXPECT_EQ(apps[1].name, "server");
  EXPECT_EQ(apps[1].kind, AppKind::Process);
  EXPECT_EQ(apps[1].path, "/usr/local/bin/server");
  EXPECT_EQ(apps[2].name, "Calc");
  EXPECT_EQ(apps[2].bytes, 15u);
}

TEST_F(RunningApps, TheProgramItsAncestorsAndDescendantsAreAbsentEverywhere) {
  // The workspace reports the terminal and the program as ordinary applications. Being an
  // application does not bring a related process back into the list.
  t_.workspace.apps = {
      app(300, "Term", "com.example.term", "/Applications/Term.app"),
      app(kOwnPid, "Quibblepad", "fun.quibblepad.app", "/Applications/Quibblepad.app"),
      app(700, "Foo", "com.example.foo", "/Applications/Foo.app")};
  // Children of the program, one of them inside another application's bundle.
  t_.processes.add(600).parent(kOwnPid).user(kUser).exe("/Users/me/bin/child").memory(100);
  // 601 descends from the program through 600, yet its file lies in Foo's bundle. The relation has
  // to be settled before the folding, or Foo would show 103 bytes instead of 3.
  t_.processes.add(601)
      .parent(600)
      .user(kUser)
      .exe("/Applications/Foo.app/Contents/MacOS/h")
      .memory(100);
  t_.processes.add(700).user(kUser).exe("/Applications/Foo.app/Contents/MacOS/Foo").memory(3);

  auto apps = list();
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0].name, "Foo");
  EXPECT_EQ(apps[0].bytes, 3u) << "a descendant's memory is not folded into an application";
}

TEST_F(RunningApps, OtherUsersProcessesContributeNothing) {
  t_.workspace.apps = {app(100, "Foo", "com.example.foo", "/Applications/Foo.app")};
  t_.processes.add(100).user(kUser).exe("/Applications/Foo.app/Contents/MacOS/Foo").memory(50);
  // This helper lies inside Foo's bundle but runs as another user. If ownership were checked only
  // for processes that stand alone, Foo would show 1050 bytes.
  t_.processes.add(101).user(0).exe("/Applications/Foo.app/Contents/MacOS/helper").memory(1000);
  t_.processes.add(102).user(502).exe("/Users/other/bin/server").memory(1000);

  auto apps = list();
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0].bytes, 50u);
}

TEST_F(RunningApps, ApplicationsThatAreNeverListed) {
  auto accessory = app(110, "Menu", "com.example.menu", "/Applications/Menu.app");
  accessory.activation_policy = 1;
  auto background = app(111, "Daemon", "com.example.daemon", "/Applications/Daemon.app");
  background.activation_policy = 2;
  auto terminated = app(112, "Gone", "com.example.gone", "/Applications/Gone.app");
  terminated.terminated = true;
  auto no_id = app(113, "NoId", "", "/Applications/NoId.app");
  // The id is absent here, which is a different state from an empty text. The name and the bundle
  // path below are taken away in the same way, and each gap alone keeps the application out.
  no_id.bundle_id.reset();
  auto no_name = app(114, "", "com.example.noname", "/Applications/NoName.app");
  no_name.name.reset();
  auto no_url = app(115, "NoUrl", "com.example.nourl", "");
  no_url.has_bundle_url = false;
  auto no_path = app(116, "NoPath", "com.example.nopath", "");
  no_path.bundle_path.reset();
  // The list mixes protected ids, an entry with no application behind it, and applications with
  // one disqualifying trait each. Kept comes last, so it is found only if the loop skips the unfit
  // entries and goes on.
  t_.workspace.apps = {
      app(120, "Finder", "com.apple.finder", "/System/Library/CoreServices/Finder.app"),
      app(121, "Dock", "com.apple.dock", "/System/Library/CoreServices/Dock.app"),
      app(122, "loginwindow", "com.apple.loginwindow", "/System/Library/CoreServices/lw.app"),
      app(123, "Control Center", "com.apple.controlcenter", "/System/Library/CoreServices/cc.app"),
      app(124, "SystemUIServer", "com.apple.systemuiserver", "/System/Library/CoreServices/s.app"),
      app(125, "Notification Center", "com.apple.notificationcenterui",
          "/System/Library/CoreServices/n.app"),
      std::nullopt,
      accessory,
      background,
      terminated,
      no_id,
      no_name,
      no_url,
      no_path,
      app(130, "Kept", "com.example.kept", "/Applications/Kept.app")};
  // Each application's own process, under a system path so that it shows only when folded.
  for (std::int32_t pid : {111, 112, 113, 114, 115, 116, 120, 121, 122, 123, 124, 125, 130}) {
    t_.processes.add(pid).user(kUser).exe("/System/x/" + std::to_string(pid)).memory(10);
  }
  // The accessory application's process outside the system paths is listed as a process.
  t_.processes.add(110).user(kUser).exe("/Applications/Menu.app/Contents/MacOS/Menu").memory(10);

  auto apps = list();
  ASSERT_EQ(apps.size(), 2u);
  const RunningApp* kept = find(apps, "Kept");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->kind, AppKind::App);
  // The application Menu is left out for its activation policy, but its process is still an
  // ordinary process of the user. The name found here is the last part of the executable's path,
  // and the entry carries no bundle id.
  const RunningApp* menu = find(apps, "Menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->kind, AppKind::Process);
  EXPECT_EQ(menu->bundle_id, "");
}

TEST_F(RunningApps, ApplicationsWithoutMeasuredMemoryDropOutAndStartTimeIsZeroWhenUnread) {
  // Each application lacks something different: a footprint, a footprint above zero, a complete
  // record, and a readable path. An application whose processes add up to nothing is dropped.
  t_.workspace.apps = {app(100, "Unmeasured", "com.example.u", "/Applications/U.app"),
                       app(101, "Zero", "com.example.z", "/Applications/Z.app"),
                       app(102, "NoRecord", "com.example.n", "/Applications/N.app"),
                       app(103, "NoPathRead", "com.example.p", "/Applications/P.app")};
  t_.processes.add(100).user(kUser).exe("/Applications/U.app/Contents/MacOS/U");  // no rusage
  t_.processes.add(101).user(kUser).exe("/Applications/Z.app/Contents/MacOS/Z").memory(0);
  t_.processes.add(102)
      .user(kUser)
      .exe("/Applications/N.app/Contents/MacOS/N")
      .memory(5)
      .incomplete();
  // The pid is the application's own and the memory is known, but without a path the process is
  // left out, so NoPathRead has nothing to show.
  t_.processes.add(103).user(kUser).memory(5);
  // A helper inside the bundle of NoRecord, whose own process has an incomplete record. The
  // helper's 8 bytes keep the application listed; the 5 of the main process are not added, and its
  // start time stays 0 because it could not be read.
  t_.processes.add(104).user(kUser).exe("/Applications/N.app/Contents/MacOS/helper").memory(8);

  auto apps = list();
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0].name, "NoRecord");
  EXPECT_EQ(apps[0].bytes, 8u) << "a process without a complete record is left out";
  EXPECT_EQ(apps[0].started_at, 0u);
}

TEST_F(RunningApps, FifteenEqualEntriesKeepTheirOrderAndTheFifteenthIsDropped) {
  // All fifteen are the same size, so the limit of fourteen cuts through a tie. Equal entries keep
  // the workspace's order, and so it is App14 that goes.
  for (std::int32_t i = 0; i < 15; ++i) add_numbered_app(i, 64);
  auto apps = list();
  ASSERT_EQ(apps.size(), 14u);
  for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ(apps[i].name, "App" + std::to_string(i));
}

// Enough equal entries that an unstable sort reorders them.
TEST_F(RunningApps, ManyEqualEntriesKeepTheirOrder) {
  // Two near the end larger, so that the equal ones are sorted around them.
  for (std::int32_t i = 0; i < 200; ++i) add_numbered_app(i, i == 195 || i == 199 ? 128 : 64);
  auto apps = list();
  ASSERT_EQ(apps.size(), 14u);
  std::vector<std::string> names;
  for (const auto& entry : apps) names.push_back(entry.name);
  std::vector<std::string> expected = {"App195", "App199"};
  // The two larger entries lead, App195 before App199 as in the workspace. App0 to App11 then fill
  // the twelve places left.
  for (std::int32_t i = 0; expected.size() < 14; ++i) expected.push_back("App" + std::to_string(i));
  EXPECT_EQ(names, expected);
}

TEST_F(RunningApps, LargestFirstAndAtMostFourteen) {
  for (std::int32_t i = 0; i < 20; ++i) {
    // As 7 and 20 share no factor, (i * 7) % 20 + 1 takes each value from 1 to 20 once, out of
    // order: 1, 8, 15, 2 and so on. Shifting by 32 leaves the low 32 bits zero, so a size cut to
    // 32 bits would make all entries equal.
    t_.processes.add(1000 + i)
        .user(kUser)
        .exe("/Users/me/bin/p" + std::to_string(i))
        .memory(static_cast<std::uint64_t>((i * 7) % 20 + 1) << 32);
  }
  auto apps = list();
  ASSERT_EQ(apps.size(), 14u);
  EXPECT_TRUE(std::ranges::is_sorted(apps, std::ranges::greater{}, &RunningApp::bytes));
  EXPECT_EQ(apps.front().bytes, 20ull << 32);
  // Of the sizes 1 to 20 the fourteen largest are 20 down to 7.
  EXPECT_EQ(apps.back().bytes, 7ull << 32);
}

// The fixture's own processes are in the table but none may be listed. As list() also checks for
// success, this tells an empty result from an error.
TEST_F(RunningApps, NothingToReportIsAnEmptyList) { EXPECT_TRUE(list().empty()); }

TEST_F(RunningApps, MissingWorkspacePiecesAreErrors) {
  struct Case {
    std::function<void(qp::doubles::FakeWorkspace&)> setup;
    nlohmann::json expected;
  };
  // A missing workspace class means the feature is unsupported on this build; the other cases are
  // platform errors. The text of a service or session failure reaches the caller unchanged.
  const std::vector<Case> cases = {
      {[](auto& w) { w.has_workspace_class = false; },
       {{"kind", "unsupported"},
        {"message", "running apps is not available on this build of Quibblepad"}}},
      {[](auto& w) { w.has_shared_workspace = false; },
       {{"kind", "platform"}, {"message", "no shared workspace"}}},
      {[](auto& w) { w.has_application_array = false; },
       {{"kind", "platform"}, {"message", "no running applications"}}},
      {[](auto& w) { w.service_failure = "the X server did not answer within 2 s"; },
       {{"kind", "platform"}, {"message", "the X server did not answer within 2 s"}}},
      // Without the session's processes known, none can be told from the others.
      {[](auto& w) { w.session_failure = "the X server did not answer within 2 s"; },
       {{"kind", "platform"}, {"message", "the X server did not answer within 2 s"}}},
  };
  for (const auto& c : cases) {
    // Every case gets fresh doubles, so that a piece taken away in one case is not missing in the
    // next.
    qp::doubles::TestPorts t;
    c.setup(t.workspace);
    auto listed = qp::list_apps(t.ports);
    ASSERT_FALSE(listed);
    EXPECT_EQ(qp::doubles::error_json(listed.error()), c.expected);
    // An early return must also release whatever workspace objects were obtained before the
    // failure.
    EXPECT_EQ(t.workspace.live_objects(), 0);
  }
}

TEST(RunningAppJson, KeysInOrder) {
  // The start time is the largest unsigned 64-bit value: passing it through a signed integer or a
  // double would change its digits. The accented letter must come out as its own bytes, not as an
  // escape.
  RunningApp entry{42,
                   "caf\xC3\xA9",
                   AppKind::Process,
                   "",
                   "/Users/me/bin/caf\xC3\xA9",
                   18'446'744'073'709'551'615u,
                   1u << 20};
  // Comparing the dumped text fixes the order of the keys too. A plain process still writes its
  // bundleId, as an empty text.
  EXPECT_EQ(qp::to_json(entry).dump(),
            "{\"pid\":42,\"name\":\"caf\xC3\xA9\",\"kind\":\"process\",\"bundleId\":\"\",\"path\":"
            "\"/Users/me/bin/caf\xC3\xA9\",\"startedAt\":18446744073709551615,\"bytes\":1048576}");
  entry.kind = AppKind::App;
  EXPECT_EQ(qp::to_json(entry)["kind"], "app");
}

// A desktop without bundles: an application's helpers are the processes it
// started, each counted with the nearest application above it.
TEST_F(RunningApps, StartedProcessesFoldIntoTheNearestApplicationAbove) {
  t_.workspace.helpers_descend = true;
  t_.workspace.apps = {app(100, "Term", "term.desktop", "/usr/bin/term"),
                       app(200, "Editor", "editor.desktop", "/opt/editor/editor")};
  // Term counts itself, the shell and the shell's child: 10 + 3 + 2 = 15. The shell lies under
  // /usr/bin, but a system path does not exclude a process that an application started.
  t_.processes.add(100).user(kUser).exe("/usr/bin/term").memory(10);
  t_.processes.add(101).parent(100).user(kUser).exe("/usr/bin/bash").memory(3);
  t_.processes.add(102).parent(101).user(kUser).exe("/tmp/x/sleep").memory(2);
  // The editor was started from Term's shell but is an application itself, so the climb from its
  // helpers stops here. Its sum is 40 + 5 + 1 = 46, and none of that is added to Term.
  t_.processes.add(200).parent(101).user(kUser).exe("/opt/editor/editor").memory(40);
  t_.processes.add(201).parent(200).user(kUser).exe("/opt/editor/editor").memory(5);
  t_.processes.add(202).parent(201).user(kUser).exe("/usr/libexec/helper").memory(1);
  // Descending from the editor is not enough when the process belongs to another user: its 100
  // bytes are not counted.
  t_.processes.add(203).parent(200).user(kUser + 1).exe("/opt/editor/editor").memory(100);
  // The system's programs started by no application are nobody's to end.
  t_.processes.add(600).parent(1).user(kUser).exe("/usr/bin/pipewire").memory(4);
  t_.processes.add(601).parent(1).user(kUser).exe("/usr/libexec/dconf-service").memory(4);
  // Also started by no application, but outside the system folders, so it is listed as a process
  // of its own.
  t_.processes.add(602).parent(1).user(kUser).exe("/home/me/bin/server").memory(2);

  auto apps = list();
  ASSERT_EQ(apps.size(), 3u);
  EXPECT_EQ(apps[0].name, "Editor");
  EXPECT_EQ(apps[0].bytes, 46u);
  EXPECT_EQ(apps[1].name, "Term");
  EXPECT_EQ(apps[1].bytes, 15u);
  EXPECT_EQ(apps[2].name, "server");
  EXPECT_EQ(apps[2].kind, AppKind::Process);
}

// The window manager, the message bus and the like: not listed, whatever their
// folder, and never counted with the application that started them.
TEST_F(RunningApps, TheSessionsOwnProcessesTakeNoPart) {
  t_.workspace.helpers_descend = true;
  t_.workspace.apps = {app(100, "Shell", "shell.desktop", "/home/me/bin/shell"),
                       app(200, "Editor", "editor.desktop", "/opt/editor/editor")};
  // The set names an application's own pid (100), a process standing alone (150) and a child of
  // another application (210), since each would otherwise reach the list by a different way.
  t_.workspace.session_pids = {100, 150, 210};
  t_.processes.add(100).parent(1).user(kUser).exe("/home/me/bin/shell").memory(50);
  t_.processes.add(150).parent(1).user(kUser).exe("/home/me/bin/wm").memory(99);
  t_.processes.add(200).parent(1).user(kUser).exe("/opt/editor/editor").memory(10);
  // The bus was started by the editor, but its 30 bytes must not count there: the editor shows 10
  // + 5 = 15, not 45.
  t_.processes.add(210).parent(200).user(kUser).exe("/home/me/bin/bus").memory(30);
  t_.processes.add(220).parent(200).user(kUser).exe("/opt/editor/helper").memory(5);
  // Started by Shell, which takes no part as a session process and so cannot gather helpers. The
  // tool itself is not one of the session's processes, so it is listed on its own.
  t_.processes.add(230).parent(100).user(kUser).exe("/home/me/bin/tool").memory(7);

  auto apps = list();
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].name, "Editor");
  EXPECT_EQ(apps[0].bytes, 15u);
  EXPECT_EQ(apps[1].name, "tool");
  EXPECT_EQ(apps[1].kind, AppKind::Process);
}

TEST_F(RunningApps, WithBundlesStartedProcessesStayProcesses) {
  t_.workspace.apps = {app(100, "Foo", "com.example.foo", "/Applications/Foo.app")};
  t_.processes.add(100).user(kUser).exe("/Applications/Foo.app/Contents/MacOS/Foo").memory(10);
  // The tool is a child of Foo, but its file lies outside the bundle. Unless helpers_descend is
  // set, the parent does not matter: Foo stays at 10 instead of 13, and the tool gets its own
  // entry.
  t_.processes.add(101).parent(100).user(kUser).exe("/Users/me/bin/tool").memory(3);
  auto apps = list();
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].bytes, 10u);
  EXPECT_EQ(apps[1].name, "tool");
}

}  // namespace
