// Force quit over doubles: every refusal and every stale-target path.
#include "commands/force_quit.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <functional>

#include "doubles/error_json.hpp"
#include "doubles/test_ports.hpp"
#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"

namespace {

using qp::AppKind;
using qp::doubles::app;
using qp::doubles::kOwnPid;
using qp::doubles::kUser;
using qp::doubles::SentSignal;

// Runs the force quit call against recorded processes and a recorded workspace, first directly and
// then as a command with a JSON payload. The fixture builds one process tree and two running
// applications, and its helper turns each result into JSON: null for success, an object for an
// error. Null is also the answer for a stale target, so tests that must tell the two apart read
// the recorded signals or terminations as well. The command fixture inherits the same tree and
// adds the payload and the recorded answer. Start times are microseconds since the epoch, and a
// difference of one is enough to make a target stale.
constexpr std::uint64_t kServerStart = 1'700'000'010'000'020u;
// When the applications' processes started: the records' default.
constexpr std::uint64_t kAppStart = 1'700'000'000'000'000u;

// Builds the JSON that outcome() returns for a platform error, so a whole error can be compared at
// once, kind and message together.
nlohmann::json platform_error(const std::string& message) {
  return {{"kind", "platform"}, {"message", message}};
}

class ForceQuit : public ::testing::Test {
 protected:
  // The program's own chain is kOwnPid, 400, 300, 1, with 600 as its child. The 700s and 800s hang
  // directly under pid 1, so they are no relatives and the later rules decide about them. Adding a
  // process inside that chain changes which rule a test meets first.
  ForceQuit() {
    auto& p = t_.processes;
    p.self_pid = kOwnPid;
    p.self_uid = kUser;
    p.add(1).parent(0).user(0).exe("/sbin/launchd");
    p.add(300).parent(1).user(kUser).exe("/Applications/Term.app/Contents/MacOS/Term");
    p.add(400).parent(300).user(kUser).exe("/bin/zsh");
    p.add(kOwnPid).parent(400).user(kUser).exe("/Applications/Quibblepad.app/Contents/MacOS/q");
    p.add(600).parent(kOwnPid).user(kUser).exe("/Users/me/bin/child");
    // 1'700'000'010 seconds and 20 microseconds make 1'700'000'010 * 1'000'000 + 20, which is
    // kServerStart. Processes without a started() call keep the default, kAppStart.
    p.add(700).parent(1).user(kUser).started(1'700'000'010, 20).exe("/Users/me/bin/server");
    // Lies under /usr but must still be killable, in contrast to 703 under /usr/libexec.
    p.add(701).parent(1).user(kUser).started(1'700'000'010, 20).exe("/usr/local/bin/server");
    // Same folder and start time as 700, so only root's ownership can be the reason for a refusal.
    p.add(702).parent(1).user(0).started(1'700'000'010, 20).exe("/Users/me/bin/rootly");
    p.add(703).parent(1).user(kUser).started(1'700'000'010, 20).exe("/usr/libexec/helperd");
    p.add(704).parent(1).user(kUser).started(1'700'000'010, 20);  // no readable path
    p.add(800).parent(1).user(kUser).exe("/Applications/Foo.app/Contents/MacOS/Foo");
    p.add(801).parent(1).user(kUser).exe("/Applications/Bar.app/Contents/MacOS/Bar");
    // Has a process but no application in the workspace until a test adds one.
    p.add(810).parent(1).user(kUser).exe("/Applications/NoId.app/Contents/MacOS/NoId");
    t_.workspace.apps = {app(800, "Foo", "com.example.foo", "/Applications/Foo.app"),
                         app(801, "Bar", "com.example.bar", "/Applications/Bar.app")};
    // Bar turns down the request to terminate, which gives the test of a refused termination its
    // target.
    t_.workspace.apps[1]->terminate_accepted = false;
  }

  // Makes one call and reduces it to JSON. The count of live workspace objects must be back at
  // zero after each call, whichever path it took, so a leak on an early return fails the test that
  // caused it.
  nlohmann::json outcome(std::int32_t pid, AppKind kind, std::string_view bundle_id,
                         std::uint64_t started_at) {
    auto result = qp::force_quit(t_.ports, pid, kind, bundle_id, started_at);
    EXPECT_EQ(t_.workspace.live_objects(), 0);
    if (result) return nullptr;
    return qp::doubles::error_json(result.error());
  }

  qp::doubles::TestPorts t_;
};

// The start time 0 matches none of these processes. A stale target would answer null, so the
// refusal shows that the relatives check comes before the comparison of start times. For the
// application kind it also comes before the workspace lookup.
TEST_F(ForceQuit, TheProgramItsAncestorsAndDescendantsAreRefusedForEitherKind) {
  const auto refused = platform_error("that is not allowed to be force quit");
  for (std::int32_t pid : {kOwnPid, 400, 300, 600}) {
    EXPECT_EQ(outcome(pid, AppKind::Process, "", 0), refused) << pid;
    EXPECT_EQ(outcome(pid, AppKind::App, "com.example.term", 0), refused) << pid;
  }
  EXPECT_TRUE(t_.processes.signals().empty());
  EXPECT_TRUE(t_.workspace.lookups().empty());
}

// A signal sent to a thread id would reach the process that owns the thread, so an id that is not
// a process's own must be stopped early. 501 belongs to the program itself, 710 to the unrelated
// process 700, which could be killed under its own pid.
TEST_F(ForceQuit, AThreadIdIsRefusedForEitherKindWhateverProcessOwnsIt) {
  // Records as complete as their processes' (as /proc gives them), so only the
  // thread check stands between them and the signal.
  t_.processes.add(501).thread_of(kOwnPid).parent(400).user(kUser).exe(
      "/Applications/Quibblepad.app/Contents/MacOS/q");
  // Carries the same parent, user, start time and path as 700, so with kServerStart it would pass
  // the rules that 700 passes.
  t_.processes.add(710)
      .thread_of(700)
      .parent(1)
      .user(kUser)
      .started(1'700'000'010, 20)
      .exe("/Users/me/bin/server");
  const auto refused = platform_error("that is not allowed to be force quit");
  for (std::int32_t thread : {501, 710}) {
    EXPECT_EQ(outcome(thread, AppKind::Process, "", kServerStart), refused) << thread;
    EXPECT_EQ(outcome(thread, AppKind::App, "com.example.foo", 0), refused) << thread;
  }
  EXPECT_TRUE(t_.processes.signals().empty());
  EXPECT_TRUE(t_.workspace.lookups().empty());
}

// For the process kind the bundle identifier plays no part: one that fits nothing does not stop
// the kill of 700.
TEST_F(ForceQuit, ProcessOfTheUserOutsideTheSystemPathsIsKilled) {
  EXPECT_EQ(outcome(700, AppKind::Process, "ignored.bundle.id", kServerStart), nullptr);
  EXPECT_EQ(outcome(701, AppKind::Process, "", kServerStart), nullptr);
  EXPECT_EQ(t_.processes.signals(), (std::vector<SentSignal>{{700, SIGKILL}, {701, SIGKILL}}));
}

// The start time has to be equal, not merely close or later: one microsecond either way leaves 700
// alone. 9999 has no record at all, which counts as already ended and not as an error.
TEST_F(ForceQuit, StaleProcessTargetsAreLeftAloneAndAnswerNull) {
  EXPECT_EQ(outcome(700, AppKind::Process, "", kServerStart + 1), nullptr);
  EXPECT_EQ(outcome(700, AppKind::Process, "", kServerStart - 1), nullptr);
  EXPECT_EQ(outcome(9999, AppKind::Process, "", kServerStart), nullptr) << "exited";
  EXPECT_TRUE(t_.processes.signals().empty());
}

// The start times match here, so the refusals come from the rules: 702 is root's, 703 lies under a
// system path and 704 has no path to judge by. An unknown path is refused, not let through.
TEST_F(ForceQuit, ProcessesThatMayNotBeKilled) {
  const auto refused = platform_error("that process is not allowed to be force quit");
  for (std::int32_t pid : {702, 703, 704}) {
    EXPECT_EQ(outcome(pid, AppKind::Process, "", kServerStart), refused) << pid;
  }
  t_.processes.add(705).parent(1).user(kUser).started(1'700'000'010, 20).exe("/System/Library/x");
  EXPECT_EQ(outcome(705, AppKind::Process, "", kServerStart), refused);
  EXPECT_TRUE(t_.processes.signals().empty());
}

// The name in the message is the last part of the executable's path, "server" from
// /Users/me/bin/server. ESRCH means that the process ended between the checks and the signal, so
// the aim is reached and the answer is null.
TEST_F(ForceQuit, AKillThatFailsNamesTheProgramUnlessTheProcessHadJustEnded) {
  t_.processes.kill_errors[700] = EPERM;
  EXPECT_EQ(outcome(700, AppKind::Process, "", kServerStart),
            platform_error("server refused to quit"));
  t_.processes.kill_errors[701] = ESRCH;
  EXPECT_EQ(outcome(701, AppKind::Process, "", kServerStart), nullptr);
}

// For kill, pid 0 means the caller's process group and -1 means every process it may signal, so
// neither may get that far. The records are made harmless in owner, path and start time, which
// leaves the pid itself as the only ground for refusal.
TEST_F(ForceQuit, GroupPidsAndTheInitProcessAreNeverSignalled) {
  // The record of pid 1 is root's and under /sbin, which would be refused for those reasons. It is
  // removed so that the loop can add a user's one in its place.
  t_.processes.table.erase(t_.processes.table.begin());  // launchd
  for (std::int32_t pid : {0, -1, 1}) {
    t_.processes.add(pid).parent(0).user(kUser).started(1'700'000'010, 20).exe("/Users/me/bin/x");
    EXPECT_EQ(outcome(pid, AppKind::Process, "", kServerStart),
              platform_error("that process is not allowed to be force quit"))
        << pid;
  }
  EXPECT_TRUE(t_.processes.signals().empty());
}

// The start time 0 does not match 800, yet the answer is a refusal and not null: the identifier is
// judged before staleness. The empty identifier is refused in the same way as the protected ones.
TEST_F(ForceQuit, ProtectedApplicationsAreRefusedWithoutALookup) {
  const auto refused = platform_error("that app is not allowed to be force quit");
  for (const char* id : {"com.apple.finder", "", "com.apple.dock", "com.apple.loginwindow"}) {
    EXPECT_EQ(outcome(800, AppKind::App, id, 0), refused) << id;
  }
  EXPECT_TRUE(t_.workspace.lookups().empty());
  EXPECT_TRUE(t_.workspace.terminated_pids().empty());
}

// A later run of the same application may have the listed pid: its
// identifier is the same, only its process's start time tells it apart.
TEST_F(ForceQuit, AnApplicationIsTerminatedOnlyWhileItsProcessIsTheOneListed) {
  // Each case gives the start time the list would have shown, while the process of 800 keeps
  // kAppStart. With kAppStart - 1 listed, the process now running started one microsecond later
  // than the listed one.
  struct Case {
    const char* what;
    std::uint64_t listed_start;
    bool terminated;
  };
  for (const Case& c :
       std::initializer_list<Case>{{"the listed process", kAppStart, true},
                                   {"started a microsecond later", kAppStart - 1, false},
                                   {"started earlier", kAppStart + 1, false},
                                   {"start unknown when listed", 0, false}}) {
    // The record of terminations grows over the cases, so each case compares the count before and
    // after its own call.
    const auto before = t_.workspace.terminated_pids().size();
    EXPECT_EQ(outcome(800, AppKind::App, "com.example.foo", c.listed_start), nullptr) << c.what;
    EXPECT_EQ(t_.workspace.terminated_pids().size() - before, c.terminated ? 1u : 0u) << c.what;
  }
  EXPECT_EQ(t_.workspace.terminated_pids(), std::vector<std::int32_t>{800});
  EXPECT_TRUE(t_.processes.signals().empty());
}

// Another process takes the listed pid while the call runs: it started in the
// same clock tick and runs the same program, so only the handle held on the
// listed process tells them apart. It is root's, so a check that read it
// would refuse instead of answering null.
TEST_F(ForceQuit, AProcessThatTookTheListedPidIsNeitherCheckedNorSignalled) {
  // The flag picks when the swap happens: right after the process is opened, before its checks, or
  // after the checks and just before the signal.
  struct Case {
    const char* what;
    AppKind kind;
    std::int32_t pid;
    const char* bundle_id;
    std::uint64_t started_at;
    bool after_the_checks;
  };
  auto& processes = t_.processes;
  for (const Case& c : std::initializer_list<Case>{
           {"a process, once held", AppKind::Process, 700, "", kServerStart, false},
           {"a process, after its checks", AppKind::Process, 701, "", kServerStart, true},
           {"an application, once held", AppKind::App, 800, "com.example.foo", kAppStart, false},
       }) {
    // A copy of the listed record, start time and path included, with only the owner changed, so
    // comparing those values again could not reveal the swap.
    qp::doubles::ProcessSpec stranger = *processes.find(c.pid);
    stranger.user(0);
    std::function<void()>& moment =
        c.after_the_checks ? processes.before_signal : processes.after_open;
    moment = [&, pid = c.pid] { processes.replace(pid, stranger); };
    EXPECT_EQ(outcome(c.pid, c.kind, c.bundle_id, c.started_at), nullptr) << c.what;
    // Root's uid under the pid proves that the swap did take place during the call.
    EXPECT_EQ(processes.find(c.pid)->uid, 0u) << c.what << ": the stranger runs on";
  }
  EXPECT_TRUE(processes.signals().empty());
  EXPECT_TRUE(t_.workspace.terminated_pids().empty());
}

// Five ways to miss the application: another identifier under the pid, no application with the
// pid, one already marked as terminated, and one without an identifier. Each answers null, since
// the listed application is no longer there to end.
TEST_F(ForceQuit, StaleApplicationTargetsAnswerNullAndTerminateNothing) {
  EXPECT_EQ(outcome(800, AppKind::App, "com.example.other", kAppStart), nullptr) << "pid reused";
  EXPECT_EQ(outcome(900, AppKind::App, "com.example.foo", kAppStart), nullptr) << "gone";
  t_.workspace.apps[0]->terminated = true;
  EXPECT_EQ(outcome(800, AppKind::App, "com.example.foo", kAppStart), nullptr)
      << "already terminated";
  auto unnamed = app(810, "NoId", "", "/Applications/NoId.app");
  // An absent identifier is a different state from an empty one, and it must not match the
  // requested one. Process 810 exists with kAppStart, so its start time is not what makes it
  // stale.
  unnamed.bundle_id.reset();
  t_.workspace.apps.push_back(unnamed);
  EXPECT_EQ(outcome(810, AppKind::App, "com.example.foo", kAppStart), nullptr);
  EXPECT_TRUE(t_.workspace.terminated_pids().empty());
}

// The kind of the request chooses the wording, "process" or "app". 700 is refused as an
// application although the workspace has none with that pid, so this check does not depend on
// finding one.
TEST_F(ForceQuit, TheSessionsOwnProcessesAreRefusedOnEitherRoad) {
  t_.workspace.session_pids = {700, 800};
  EXPECT_EQ(outcome(700, AppKind::Process, "", kServerStart),
            platform_error("that process is not allowed to be force quit"));
  EXPECT_EQ(outcome(800, AppKind::App, "com.example.foo", kAppStart),
            platform_error("that app is not allowed to be force quit"));
  EXPECT_EQ(outcome(700, AppKind::App, "com.example.foo", kServerStart),
            platform_error("that app is not allowed to be force quit"));
  EXPECT_TRUE(t_.processes.signals().empty());
  EXPECT_TRUE(t_.workspace.terminated_pids().empty());
}

TEST_F(ForceQuit, WithoutTheSessionsProcessesKnownNothingIsEnded) {
  // If the session's processes can't be listed, nobody can tell whether the target is one of them,
  // so the call fails instead of going on.
  t_.workspace.session_failure = "the X server did not answer within 2 s";
  for (const auto kind : {AppKind::Process, AppKind::App}) {
    // kServerStart is not the start time of 800, yet the failure is reported and not null, so the
    // session is asked before the start times are compared.
    EXPECT_EQ(outcome(kind == AppKind::App ? 800 : 700, kind, "com.example.foo", kServerStart),
              platform_error("the X server did not answer within 2 s"));
  }
  EXPECT_TRUE(t_.processes.signals().empty());
  EXPECT_TRUE(t_.workspace.terminated_pids().empty());
}

// A failed lookup must not pass for an application that has gone: null would tell the caller that
// there is nothing left to end.
TEST_F(ForceQuit, AnApplicationLookupThatFailsSaysSoAndEndsNothing) {
  t_.workspace.service_failure = "the X server did not answer within 2 s";
  EXPECT_EQ(outcome(800, AppKind::App, "com.example.foo", kAppStart),
            platform_error("the X server did not answer within 2 s"));
  EXPECT_TRUE(t_.workspace.terminated_pids().empty());
}

// An application's process meets a process's rules: the user's own, and
// under a system path only as a regular application's.
TEST_F(ForceQuit, ApplicationsOfOtherUsersOrOutsideTheRegularOnesAreRefused) {
  const auto refused = platform_error("that process is not allowed to be force quit");
  // Adds an application and its process under one pid. Pid 820 gets the identifier
  // com.example.a820, and its process keeps the default start time, kAppStart.
  auto add = [&](std::int32_t pid, std::uint32_t user, const std::string& path,
                 std::int64_t policy) {
    auto spec = app(pid, "A" + std::to_string(pid), "com.example.a" + std::to_string(pid),
                    "/Applications/A.app");
    spec.activation_policy = policy;
    t_.workspace.apps.push_back(spec);
    t_.processes.add(pid).parent(1).user(user).exe(path);
  };
  constexpr std::int64_t kRegular = qp::platform::kActivationPolicyRegular;
  // 820 fails by its owner and 821 by a system path without the regular policy. 822 and 823 also
  // lie under system paths but are regular, so they are terminated. 824 has an application but no
  // process record, which answers null.
  add(820, kUser + 1, "/Applications/A.app/Contents/MacOS/A", kRegular);
  add(821, kUser, "/usr/libexec/paneld", 1);
  add(822, kUser, "/System/Applications/Calc.app/Contents/MacOS/Calc", kRegular);
  add(823, kUser, "/usr/bin/editor", kRegular);
  t_.workspace.apps.push_back(app(824, "NoRecord", "com.example.a824", "/Applications/N.app"));
  EXPECT_EQ(outcome(820, AppKind::App, "com.example.a820", kAppStart), refused);
  EXPECT_EQ(outcome(821, AppKind::App, "com.example.a821", kAppStart), refused);
  EXPECT_EQ(outcome(822, AppKind::App, "com.example.a822", kAppStart), nullptr);
  EXPECT_EQ(outcome(823, AppKind::App, "com.example.a823", kAppStart), nullptr);
  EXPECT_EQ(outcome(824, AppKind::App, "com.example.a824", kAppStart), nullptr)
      << "its process ended";
  EXPECT_EQ(t_.workspace.terminated_pids(), (std::vector<std::int32_t>{822, 823}));
}

// Whether the target is the program, one of its ancestors or descendants
// takes the two chains of parents, not a reading of every process.
TEST_F(ForceQuit, TheRelativesCheckReadsTheTwoChainsOnly) {
  // A thousand unrelated processes make a reading of the whole table show up clearly in the count.
  for (std::int32_t i = 0; i < 1000; ++i) {
    t_.processes.add(5000 + i).parent(1).user(kUser).started(1'700'000'010, 20).exe("/x/y");
  }
  t_.processes.record_calls = 0;
  // The start time is off by one, so the call ends as stale without a signal. The two chains are
  // kOwnPid, 400, 300, 1 and 700, 1, six steps in all, so the limit of 8 leaves little room.
  EXPECT_EQ(outcome(700, AppKind::Process, "", kServerStart + 1), nullptr);
  EXPECT_LE(t_.processes.record_calls, 8);
}

// An application is named by its identifier, not by its display name "Bar", whereas a process is
// named by its file.
TEST_F(ForceQuit, RefusedTerminationNamesTheBundleIdentifier) {
  EXPECT_EQ(outcome(801, AppKind::App, "com.example.bar", kAppStart),
            platform_error("com.example.bar refused to quit"));
}

// A system without the class gives an error of its own kind, "unsupported", so a caller can tell
// it from a call that failed.
TEST_F(ForceQuit, NoRunningApplicationClassIsUnsupported) {
  t_.workspace.has_running_application_class = false;
  EXPECT_EQ(
      outcome(800, AppKind::App, "com.example.foo", kAppStart),
      (nlohmann::json{{"kind", "unsupported"},
                      {"message", "running apps is not available on this build of Quibblepad"}}));
}

// ---- through a call ----

class ForceQuitCommand : public ForceQuit {
 protected:
  // The resolver is a shared member, cleared before each call, so the returned reference holds
  // only until the next one. The command must have answered by the time it returns, as the check
  // right after it demands.
  qp::shell::fake::RecordingResolver& call(nlohmann::json payload) {
    answer_ = {};
    auto made =
        qp::shell::fake::make_call(app_, "panel", "force_quit", std::move(payload), answer_);
    qp::force_quit_command(made, t_.ports);
    EXPECT_TRUE(answer_.answered());
    return answer_;
  }

  std::shared_ptr<qp::shell::fake::FakeApp> app_ = qp::shell::fake::FakeApp::create();
  qp::shell::fake::RecordingResolver answer_;
};

// Success is the JSON text null, and a command error is the object with kind and message.
TEST_F(ForceQuitCommand, AnswersNullOrTheCommandError) {
  EXPECT_EQ(call({{"pid", 700}, {"kind", "process"}, {"bundleId", ""}, {"startedAt", kServerStart}})
                .text(),
            "null");
  EXPECT_EQ(t_.processes.signals(), (std::vector<SentSignal>{{700, SIGKILL}}));
  EXPECT_EQ(call({{"pid", kOwnPid}, {"kind", "app"}, {"bundleId", "x"}, {"startedAt", 0}}).text(),
            R"({"kind":"platform","message":"that is not allowed to be force quit"})");
}

// The path the list gave the entry, when the call brings it, is part of its
// identity: a process started in the same clock tick by another program is
// someone else.
TEST_F(ForceQuitCommand, AListedPathThatDiffersNowLeavesTheTargetAlone) {
  struct Case {
    const char* what;
    nlohmann::json payload;
    bool ended;
  };
  const nlohmann::json server = {
      {"pid", 700}, {"kind", "process"}, {"bundleId", ""}, {"startedAt", kServerStart}};
  const nlohmann::json foo = {
      {"pid", 800}, {"kind", "app"}, {"bundleId", "com.example.foo"}, {"startedAt", kAppStart}};
  // Takes the payload by value, so the two base payloads stay without a path and can be used
  // again.
  const auto with_path = [](nlohmann::json payload, nlohmann::json path) {
    payload["path"] = std::move(path);
    return payload;
  };
  // The cases that must leave the target alone come first, before 700 has been signalled or 800
  // terminated. A process is compared by its executable, an application by its bundle folder,
  // /Applications/Foo.app, and not by the file inside it.
  for (const Case& c : std::initializer_list<Case>{
           {"another program's process", with_path(server, "/Users/me/bin/other"), false},
           {"another bundle's application", with_path(foo, "/Applications/Other.app"), false},
           {"the listed process", with_path(server, "/Users/me/bin/server"), true},
           {"the listed application", with_path(foo, "/Applications/Foo.app"), true},
       }) {
    const auto signals = t_.processes.signals().size();
    const auto terminations = t_.workspace.terminated_pids().size();
    EXPECT_EQ(call(c.payload).text(), "null") << c.what;
    // A process ends by a signal and an application by a termination, so growth of either record
    // counts as ended and one loop serves both kinds.
    const bool ended = t_.processes.signals().size() > signals ||
                       t_.workspace.terminated_pids().size() > terminations;
    EXPECT_EQ(ended, c.ended) << c.what;
  }
}

// These answers are plain strings, unlike the objects for command errors. The payload with only a
// bad kind must name pid, so a missing key counts as bad and pid is looked at before kind. The
// path may be left out, but if present it has to be a string.
TEST_F(ForceQuitCommand, BadArgumentsAreRejectedAsTextNamingTheFirstBadKey) {
  struct Case {
    nlohmann::json payload;
    std::string key;
  };
  const std::vector<Case> cases = {
      {{{"pid", 4294967296}, {"kind", "process"}, {"bundleId", ""}, {"startedAt", 1}}, "pid"},
      {{{"pid", 700}, {"kind", "App"}, {"bundleId", ""}, {"startedAt", 1}}, "kind"},
      {{{"pid", 700}, {"kind", "thing"}, {"bundleId", ""}, {"startedAt", 1}}, "kind"},
      {{{"pid", 700}, {"kind", "process"}, {"startedAt", 1}}, "bundleId"},
      {{{"pid", 700}, {"kind", "process"}, {"bundleId", ""}, {"startedAt", -5}}, "startedAt"},
      {{{"pid", 700}, {"kind", "process"}, {"bundleId", ""}, {"startedAt", 1.5}}, "startedAt"},
      {{{"kind", "nonsense"}}, "pid"},
      {{{"pid", 700}, {"kind", "process"}, {"bundleId", ""}, {"startedAt", 1}, {"path", 5}},
       "path"},
  };
  for (const auto& c : cases) {
    auto& answer = call(c.payload);
    EXPECT_FALSE(answer.ok());
    ASSERT_TRUE(answer.json().is_string()) << answer.text();
    // The key is searched for together with its backquotes, so a message that merely contains the
    // letters "pid" does not pass.
    EXPECT_NE(answer.json().get<std::string>().find("`" + c.key + "`"), std::string::npos)
        << answer.text();
  }
  EXPECT_TRUE(t_.processes.signals().empty());
}

}  // namespace
