// The process facts that the running-apps list and force quit share.
#include "commands/process_tree.hpp"

#include <gtest/gtest.h>

#include "doubles/fake_processes.hpp"
#include "platform/run_program.hpp"
#include "platform/system_text.hpp"

namespace {

using qp::ParentMap;

// A chain starts with the pid itself and climbs until the next parent is 1 or 0, neither of which
// joins it: 500 gives 400 and 300, then stops because 300's parent is 1. Pids 10 and 11 name each
// other as parent, so the climb from 10 must stop when 10 comes round again, or it would never
// end. A pid the map does not hold, such as 999, still gives a chain of itself alone.
TEST(AncestorChain, EndsBeforeTheKernelAndTheLaunchDaemonAndAtCycles) {
  const ParentMap parents = {{500, 400}, {400, 300}, {300, 1}, {10, 11}, {11, 10}, {7, 0}};
  struct Case {
    std::int32_t pid;
    std::vector<std::int32_t> chain;
  };
  const std::vector<Case> cases = {
      {500, {500, 400, 300}}, {300, {300}}, {7, {7}}, {10, {10, 11}}, {999, {999}},  // unknown pid
  };
  for (const auto& c : cases) EXPECT_EQ(qp::ancestor_chain(parents, c.pid), c.chain) << c.pid;
}

TEST(RelatedProcess, TheProgramItsAncestorsAndDescendantsOnly) {
  // 300 terminal -> 400 shell -> 500 program -> 600 child -> 700 grandchild;
  // 410 is a sibling of the program, 800 unrelated.
  const ParentMap parents = {{300, 1},   {400, 300}, {500, 400}, {600, 500},
                             {700, 600}, {410, 400}, {800, 1}};
  struct Case {
    std::int32_t pid;
    bool related;
  };
  // A pid is related when it lies on the chain of 500 or has 500 on its own chain: 700 climbs
  // through 600 to 500. 410 climbs through 400 and 300 without meeting 500, so a shared ancestor
  // is not enough. Pid 1 started the terminal, yet it is unrelated because the chain of 500 ends
  // before it.
  for (const auto& c : std::vector<Case>{{500, true},
                                         {400, true},
                                         {300, true},
                                         {600, true},
                                         {700, true},
                                         {410, false},
                                         {800, false},
                                         {1, false},
                                         {0, false}}) {
    EXPECT_EQ(qp::is_related_process(c.pid, 500, parents), c.related) << c.pid;
  }
}

// The match is by whole folders and by case. Only the folder /usr/local/ is taken out of /usr, so
// /usr/localized/x still counts as a system path, and /system in lower case does not. The bare
// text /usr names nothing below the folder and is not a match. Within /Library only the Apple part
// belongs to the system.
TEST(SystemPath, SystemFoldersButNotTheUsersLocalOne) {
  struct Case {
    const char* path;
    bool system;
  };
  for (const auto& c : std::vector<Case>{{"/System/Library/CoreServices/Finder", true},
                                         {"/usr/libexec/thing", true},
                                         {"/usr/bin/ssh", true},
                                         // Linux's system programs: all of /usr but its local part.
                                         {"/usr/bin/openbox", true},
                                         {"/usr/bin/Xvfb", true},
                                         {"/usr/bin/dbus-daemon", true},
                                         {"/usr/lib/systemd/systemd", true},
                                         {"/usr/lib/firefox-esr/firefox-esr", true},
                                         {"/usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2", true},
                                         {"/usr/sbin/cupsd", true},
                                         {"/opt/app/bin/app", false},
                                         {"/home/me/bin/server", false},
                                         {"/usr/local/lib/systemd/x", false},
                                         {"/bin/sleep", true},
                                         {"/sbin/launchd", true},
                                         {"/Library/Apple/usr/bin/x", true},
                                         {"/usr/local/bin/server", false},
                                         {"/usr/localized/x", true},
                                         {"/Library/Application Support/x", false},
                                         {"/Applications/Foo.app/Contents/MacOS/Foo", false},
                                         {"/Users/me/bin/server", false},
                                         {"/system/lowercase", false},
                                         {"/usr", false},
                                         {"", false}}) {
    EXPECT_EQ(qp::is_system_path(c.path), c.system) << c.path;
  }
}

// Neither case nor a trailing space is forgiven, and sharing the com.apple prefix protects
// nothing: com.apple.Safari is outside the list. The empty text counts as protected, so an
// application whose id comes through as empty falls on the protected side.
TEST(ProtectedBundleId, ExactListAndTheEmptyText) {
  for (const char* id :
       {"", "com.apple.dock", "com.apple.finder", "com.apple.loginwindow",
        "com.apple.controlcenter", "com.apple.systemuiserver", "com.apple.notificationcenterui"}) {
    EXPECT_TRUE(qp::is_protected_bundle_id(id)) << id;
  }
  for (const char* id : {"com.apple.Finder", "com.apple.finder ", "com.apple.Safari", "x"}) {
    EXPECT_FALSE(qp::is_protected_bundle_id(id)) << id;
  }
}

// The name is what follows the last slash. A path that ends in a slash therefore has an empty
// name, which callers must be ready for.
TEST(FileName, LastComponentOrWholeText) {
  EXPECT_EQ(qp::file_name_of("/Users/me/bin/server"), "server");
  EXPECT_EQ(qp::file_name_of("server"), "server");
  EXPECT_EQ(qp::file_name_of("/trailing/"), "");
}

TEST(ListAllPids, DropsZeroAndNegativePidsAndKeepsOrder) {
  qp::doubles::FakeProcesses processes;
  for (std::int32_t pid : {30, 0, 10, -3, 20}) processes.add(pid);
  // The result follows the order in which the system reports the pids and is not sorted.
  EXPECT_EQ(qp::list_all_pids(processes), (std::vector<std::int32_t>{30, 10, 20}));

  qp::doubles::FakeProcesses none;
  EXPECT_TRUE(qp::list_all_pids(none).empty());
}

// The chains read as they climb answer as those of a map of every complete
// record, and read the records of the two chains only.
TEST(RelatedProcess, ReadAsTheChainsClimbLikeAMapOfEveryProcess) {
  qp::doubles::FakeProcesses processes;
  // 300 terminal -> 400 shell -> 500 program -> 600 child -> 700 grandchild;
  // 650 is a child whose record is incomplete, 660 its child; 410 a sibling
  // of the program, 800 unrelated, 900 and 901 a cycle.
  for (auto [pid, parent] :
       std::initializer_list<std::pair<std::int32_t, std::int32_t>>{{300, 1},
                                                                    {400, 300},
                                                                    {500, 400},
                                                                    {600, 500},
                                                                    {700, 600},
                                                                    {660, 650},
                                                                    {410, 400},
                                                                    {800, 1},
                                                                    {900, 901},
                                                                    {901, 900}}) {
    processes.add(pid).parent(parent);
  }
  processes.add(650).parent(500).incomplete();
  // A thousand processes on neither chain, so that reading the whole table would show up in the
  // record count below.
  for (int i = 0; i < 1000; ++i) processes.add(2000 + i).parent(1);
  ParentMap parents;
  for (const auto& [pid, spec] : processes.table) {
    // 650 gets no entry because its record is incomplete. The climb from 660 reaches 650 and finds
    // no parent there, which cuts both off from 500 although 650 was given 500 as its parent.
    if (spec.record_complete) parents[pid] = spec.ppid;
  }
  for (std::int32_t pid : {500, 400, 300, 600, 700, 650, 660, 410, 800, 900, 2500, 1, 0}) {
    // The overload that takes the process calls reads each parent as it climbs; the one that takes
    // a map has them all beforehand. Both must agree for ancestors, descendants, the broken chain,
    // the cycle, and pids 1 and 0.
    EXPECT_EQ(qp::is_related_process(pid, 500, processes),
              qp::is_related_process(pid, 500, parents))
        << pid;
    EXPECT_EQ(qp::ancestor_chain(processes, pid), qp::ancestor_chain(parents, pid)) << pid;
  }
  EXPECT_FALSE(qp::is_related_process(660, 500, processes)) << "its chain ends at 650";
  EXPECT_TRUE(qp::is_related_process(700, 500, processes));

  // The comparisons above have already raised the counter, so it starts again here. An unrelated
  // pid is the costly case, since no match can end the climb early. Four records lie on the two
  // chains, 500, 400 and 300 for the program and 2500 for the pid, so the limit of 5 leaves room
  // for one more.
  processes.record_calls = 0;
  ASSERT_FALSE(qp::is_related_process(2500, 500, processes));
  EXPECT_LE(processes.record_calls, 5) << "the program's chain and the pid's, nothing else";
}

TEST(ProcessPath, NothingWithoutALengthOrWithoutATerminatingNul) {
  qp::doubles::FakeProcesses processes;
  processes.add(10).exe("/Users/me/bin/server");
  processes.add(11).exe(std::string(4096, 'a'));  // fills the buffer: no NUL
  // No path is set for this one, so the call has no length to report.
  processes.add(12);
  // The length 12 counts bytes: eight for /tmp/caf, two for the accented letter, the dash, and FF.
  // That single invalid byte changes how the whole path is read: the valid pair C3 A9 turns into
  // two characters, C3 83 and C2 A9, and FF becomes C3 BF.
  processes.add(13).exe(std::string("/tmp/caf\xC3\xA9-\xFF", 12));
  EXPECT_EQ(qp::process_path(processes, 10), "/Users/me/bin/server");
  // Without a NUL the end of the path is unknown, so the caller gets no path rather than one that
  // may be cut short.
  EXPECT_FALSE(qp::process_path(processes, 11));
  EXPECT_FALSE(qp::process_path(processes, 12));
  // Not UTF-8 as a whole: every byte read as Latin-1.
  EXPECT_EQ(qp::process_path(processes, 13), "/tmp/caf\xC3\x83\xC2\xA9-\xC3\xBF");
}

TEST(Utf8Lossy, InvalidSequencesBecomeReplacementCharacters) {
  // U+FFFD, the replacement character, in its three UTF-8 bytes.
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string text;
  };
  // One replacement stands for the longest beginning that could still have become a valid
  // sequence, or else for a single byte. E2 82 is such a beginning, so the two bytes give one
  // replacement and the z after them survives. C0 can begin nothing, A0 may not follow ED, and 90
  // may not follow F4, so in those cases each byte is replaced on its own.
  for (const auto& c : std::vector<Case>{
           {"plain", "plain"},
           {"\xE2\x82\xAC", "\xE2\x82\xAC"},          // a whole three-byte sequence
           {"a\x80z", "a" + r + "z"},                 // a lone continuation byte
           {"\xE2\x82z", r + "z"},                    // a cut-off sequence is one replacement
           {"\xC0\xAF", r + r},                       // an overlong form
           {"\xED\xA0\x80", r + r + r},               // a surrogate
           {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // four bytes
           {"\xF4\x90\x80\x80", r + r + r + r},       // above U+10FFFF
           {"\xE2", r},
       }) {
    EXPECT_EQ(qp::platform::decode_utf8_lossy(c.bytes), c.text) << c.bytes;
  }
}

}  // namespace
