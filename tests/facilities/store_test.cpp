/*
 * Exercises the key-value store, mostly through the "store" commands as a page would send them and
 * in places through FileStore directly. The fixture tests load a file, use the number that load
 * returns in later calls, and compare both the answers and what is on disk. They cover sharing
 * between windows, automatic and exit saves, links, and damaged or unreadable files, which are put
 * aside when a save replaces them. The last tests run a separate writer process and kill or stop
 * it in mid-save, to show that the file is replaced whole and that leftovers are cleared without
 * breaking a live save.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <optional>
#include <random>
#include <thread>

#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"
#include "shell/facilities/facilities.hpp"
#include "shell/facilities/key_value_store.hpp"
#include "store_fixture.hpp"
#include "support/captured_stderr.hpp"
#include "support/fifo_watchdog.hpp"
#include "support/test_daemons.hpp"
#include "temp_dir.hpp"

// POSIX leaves it to the program to declare this. start_writer passes it on, so the child runs in
// the same environment.
extern char** environ;

namespace qp::shell::facilities {
namespace {

using fake::FakeApp;
using fake::make_call;
using fake::RecordingResolver;
using nlohmann::json;
using qp::test::read_text;
using qp::test::TempDir;
using qp::test::write_text;
using test::StoreFixture;
using namespace std::chrono_literals;

TEST_F(StoreFixture, ValueSavedByOneWindowIsReadByAnother) {
  const auto panel_rid = load("panel", "quibblepad.json", {{"autoSave", true}});
  const auto settings_rid = load("settings", "quibblepad.json", {{"autoSave", true}});
  EXPECT_EQ(panel_rid, settings_rid) << "one store per file, shared by every window";

  // The value is a string that happens to contain JSON. It must come back as that string and not
  // as a parsed object.
  const std::string envelope = R"({"state":{"soundsEnabled":true},"version":0})";
  EXPECT_TRUE(
      call("settings", "set", {{"rid", settings_rid}, {"key", "settings"}, {"value", envelope}})
          .ok());
  EXPECT_TRUE(call("settings", "save", {{"rid", settings_rid}}).ok());

  const auto got = call("panel", "get", {{"rid", panel_rid}, {"key", "settings"}});
  ASSERT_TRUE(got.ok()) << got.text();
  EXPECT_EQ(got.json(), (json{{"exists", true}, {"value", envelope}}));
  // A missing key is not an error: the answer has no value field at all, which sets it apart from
  // a key that holds null.
  EXPECT_EQ(call("panel", "get", {{"rid", panel_rid}, {"key", "progress"}}).json(),
            (json{{"exists", false}}));

  // What is on disk is the same JSON object.
  const auto on_disk = json::parse(read_text(file()));
  // In the file, too, the envelope stays a string, with its quotes escaped.
  EXPECT_EQ(on_disk, (json{{"settings", envelope}}));

  // A fresh facility (the next run) reads it back.
  auto next_run = make_store(StoreFacilityOptions{dir.path()});
  // The first facility is still open, but the new one shares nothing with it except the folder, so
  // the value can reach it only through the file.
  next_run->attach(app);
  RecordingResolver loaded;
  next_run->handle("load", make_call(app, "welcome", "plugin:store|load",
                                     json{{"path", "quibblepad.json"}}, loaded));
  // This goes around call(), so nothing waits: the answer has to be there when handle() returns.
  ASSERT_TRUE(loaded.ok());
  RecordingResolver got_again;
  next_run->handle("get", make_call(app, "welcome", "plugin:store|get",
                                    json{{"rid", loaded.json()}, {"key", "settings"}}, got_again));
  EXPECT_EQ(got_again.json(), (json{{"exists", true}, {"value", envelope}}));
}

// Three threads act as three windows on one store. Each writes a key of its own, so whatever is
// lost was lost by the store and not overwritten by another window.
TEST_F(StoreFixture, ConcurrentWindowsLoseNoValue) {
  const std::vector<std::string> labels = {"panel", "settings", "welcome"};
  std::vector<std::thread> windows;
  std::atomic<int> failures{0};
  for (const auto& label : labels) {
    // The label is copied because the loop moves on while the thread is still running.
    windows.emplace_back([&, label] {
      const auto rid = load(label, "quibblepad.json");
      for (int i = 0; i < 200; ++i) {
        if (!call(label, "set", {{"rid", rid}, {"key", label}, {"value", i}}).ok()) ++failures;
        // Saves at 0, 10 and so on up to 190, twenty in each window, fall between the sets of the
        // other windows.
        if (i % 10 == 0 && !call(label, "save", {{"rid", rid}}).ok()) ++failures;
      }
      if (!call(label, "save", {{"rid", rid}}).ok()) ++failures;
    });
  }
  for (auto& window : windows) window.join();
  EXPECT_EQ(failures.load(), 0);
  // Each window ends with 199. A save that wrote an out-of-date copy of the whole object last
  // would leave a smaller number under another window's key.
  EXPECT_EQ(json::parse(read_text(file())),
            (json{{"panel", 199}, {"settings", 199}, {"welcome", 199}}));
}

TEST_F(StoreFixture, EveryDefaultCommandWorks) {
  const auto rid = load("panel", "quibblepad.json", {{"autoSave", false}});
  const json r = {{"rid", rid}};
  EXPECT_TRUE(call("panel", "set", {{"rid", rid}, {"key", "welcomeSeen"}, {"value", true}}).ok());
  // Null is a value like any other: the key exists afterwards, as the next check shows.
  EXPECT_TRUE(call("panel", "set", {{"rid", rid}, {"key", "n"}, {"value", nullptr}}).ok());
  EXPECT_EQ(call("panel", "has", {{"rid", rid}, {"key", "n"}}).json(), true);
  // Keys come back in the order they were first set; sorted, "n" would come before "welcomeSeen".
  EXPECT_EQ(call("panel", "keys", r).json(), (json{"welcomeSeen", "n"}));
  EXPECT_EQ(call("panel", "values", r).json(), (json{true, nullptr}));
  // The arrays are spelled out because the JSON library would read a braced list of pairs that
  // start with a string as an object.
  EXPECT_EQ(call("panel", "entries", r).json(),
            json::array({json::array({"welcomeSeen", true}), json::array({"n", nullptr})}));
  EXPECT_EQ(call("panel", "length", r).json(), 2);
  EXPECT_EQ(call("panel", "delete", {{"rid", rid}, {"key", "n"}}).json(), true);
  // The second delete finds nothing and says so with false; that is an answer, not an error.
  EXPECT_EQ(call("panel", "delete", {{"rid", rid}, {"key", "n"}}).json(), false);
  EXPECT_EQ(call("panel", "get_store", {{"path", "quibblepad.json"}}).json(), rid);
  // get_store looks among the open stores and opens none: a path not loaded yet gives null.
  EXPECT_EQ(call("panel", "get_store", {{"path", "other.json"}}).json(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(file())) << "autoSave off: nothing written yet";
  EXPECT_TRUE(call("panel", "save", r).ok());
  EXPECT_EQ(json::parse(read_text(file())), (json{{"welcomeSeen", true}}));

  // reload replaces memory with the file
  EXPECT_TRUE(call("panel", "set", {{"rid", rid}, {"key", "unsaved"}, {"value", 1}}).ok());
  // "unsaved" was set after the save and is in memory only, so the reload drops it.
  EXPECT_TRUE(call("panel", "reload", r).ok());
  EXPECT_EQ(call("panel", "keys", r).json(), (json{"welcomeSeen"}));

  EXPECT_TRUE(call("panel", "clear", r).ok());
  EXPECT_EQ(call("panel", "length", r).json(), 0);
  EXPECT_TRUE(call("panel", "reset", r).ok());
  EXPECT_FALSE(call("panel", "get", {{"rid", 999}, {"key", "x"}}).ok());
  EXPECT_FALSE(call("panel", "get", {{"rid", rid}}).ok()) << "missing key argument";
  // Leaving the value out is refused, while the explicit null above was accepted.
  EXPECT_FALSE(call("panel", "set", {{"rid", rid}, {"key", "x"}}).ok()) << "missing value";
}

// No autoSave option is given, so this shows what a store does by default.
TEST_F(StoreFixture, SavesAutomaticallyShortlyAfterTheLastChange) {
  const auto rid = load("panel", "quibblepad.json");
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(call("panel", "set", {{"rid", rid}, {"key", "n"}, {"value", i}}).ok());
  }
  json on_disk;
  qp::testing::wait_until([&] {
    // Until the first automatic save there is no file to read.
    if (!std::filesystem::exists(file())) return false;
    // The last argument makes the parser return a discarded value instead of throwing, so a file
    // that does not parse just means another round of waiting.
    on_disk = json::parse(read_text(file()), nullptr, false);
    // An earlier number on disk is no failure; the wait goes on until the last one set, 19, is
    // there.
    return on_disk == json{{"n", 19}};
  });
  // Compared once more outside the wait, so that a failure prints what was last seen on disk.
  EXPECT_EQ(on_disk, (json{{"n", 19}}));
}

TEST_F(StoreFixture, ExitWorkWritesUnsavedChanges) {
  const auto rid = load("panel", "quibblepad.json", {{"autoSave", false}});
  EXPECT_TRUE(call("panel", "set", {{"rid", rid}, {"key", "k"}, {"value", "v"}}).ok());
  EXPECT_FALSE(std::filesystem::exists(file()));
  // With autoSave off and no save call, the exit work is the one thing that can have written the
  // file.
  store->on_exit();
  EXPECT_EQ(json::parse(read_text(file())), (json{{"k", "v"}}));
}

TEST_F(StoreFixture, DamagedFileIsReportedAndKeptUntilTheNextSave) {
  // Cut off inside a string, as a write that stopped half way would leave it.
  const std::string damaged = "{\"settings\": \"half a wri";
  write_text(file(), damaged);
  // Loading succeeds even so, and the page gets its store; the damage is reported by the reads
  // that follow.
  const auto rid = load("panel", "quibblepad.json", {{"autoSave", false}});

  const auto got = call("panel", "get", {{"rid", rid}, {"key", "settings"}});
  EXPECT_FALSE(got.ok());
  EXPECT_NE(got.json().get<std::string>().find("damaged"), std::string::npos) << got.text();
  EXPECT_FALSE(call("panel", "keys", {{"rid", rid}}).ok());
  // A reload reads the same bytes again and must fail too, rather than leave an empty store that
  // looks sound.
  EXPECT_FALSE(call("panel", "reload", {{"rid", rid}}).ok());
  EXPECT_EQ(read_text(file()), damaged) << "a read must not touch the damaged file";

  // Setting a value is allowed on a damaged store. It starts from nothing, so the file saved below
  // holds this key alone.
  EXPECT_TRUE(call("panel", "set", {{"rid", rid}, {"key", "welcomeSeen"}, {"value", true}}).ok());
  EXPECT_EQ(read_text(file()), damaged) << "nothing is written before the save";
  EXPECT_TRUE(call("panel", "save", {{"rid", rid}}).ok());
  EXPECT_EQ(json::parse(read_text(file())), (json{{"welcomeSeen", true}}));
  // The old bytes are kept beside the new file, unchanged, for the user to recover.
  EXPECT_EQ(read_text(dir.path() / "quibblepad.json.damaged"), damaged);
  // Once there is a sound file again, reads are answered as usual.
  EXPECT_EQ(call("panel", "get", {{"rid", rid}, {"key", "welcomeSeen"}}).json(),
            (json{{"exists", true}, {"value", true}}));
}

TEST_F(StoreFixture, JsonThatIsNotAnObjectCountsAsDamaged) {
  // Three of these are sound JSON of another kind and one is empty. None is an object with keys,
  // so none can be a store.
  for (const char* text : {"[1,2]", "\"text\"", "", "null"}) {
    write_text(dir.path() / "odd.json", text);
    // A new facility for each text, since they share one path and a facility that has it open
    // would hand back the earlier store.
    auto facility = make_store(StoreFacilityOptions{dir.path()});
    RecordingResolver loaded;
    facility->handle(
        "load", make_call(app, "panel", "plugin:store|load", json{{"path", "odd.json"}}, loaded));
    ASSERT_TRUE(loaded.ok()) << text;
    RecordingResolver got;
    // An array or a text could be measured too, so a number here would mean that the kind of value
    // had not been checked.
    facility->handle("length", make_call(app, "panel", "plugin:store|length",
                                         json{{"rid", loaded.json()}}, got));
    EXPECT_FALSE(got.ok()) << "contents: " << text;
  }
}

TEST_F(StoreFixture, StorePathsStayInsideTheDataFolder) {
  // Not all of these leave the folder: "a//b.json" and "./x.json" stay inside and are refused all
  // the same, which rules out several spellings of one path. "a/../../b.json" starts inside and
  // climbs out in the middle.
  for (const char* bad : {"", "/etc/passwd", "../escape.json", "a/../../b.json", "a//b.json",
                          "./x.json", "a\\b.json", "dir/"}) {
    const auto answer = call("panel", "load", {{"path", bad}});
    EXPECT_FALSE(answer.ok()) << "path: " << bad;
  }
  EXPECT_FALSE(call("panel", "load", {{"path", 7}}).ok());
  // Elsewhere autoSave is true, false or an unsigned number; a negative one is refused instead of
  // being converted.
  EXPECT_FALSE(call("panel", "load", {{"path", "x.json"}, {"options", {{"autoSave", -1}}}}).ok());
  // A sub-folder that does not exist yet is no obstacle to loading.
  EXPECT_TRUE(call("panel", "load", {{"path", "nested/more.json"}}).ok());
  EXPECT_EQ(store_file_path("/data", "a/b.json").value(), std::filesystem::path("/data/a/b.json"));
}

// {"settings": [[...]]} with the array `depth` levels deep (the object is one more).
std::string nested_file(int depth) {
  // A depth of 2 gives {"settings":[[]]}, which is three levels with the object.
  return "{\"settings\":" + std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']') + "}";
}

TEST_F(StoreFixture, FilesNestedTooDeeplyAreDamagedAndKeptAsideAtTheNextSave) {
  struct Case {
    int depth;  // of the whole file
    bool damaged;
  };
  // 256 is the last depth accepted and 257 the first refused. At 200,001 levels, code that calls
  // itself once per level could run out of stack, so the refusal must not depend on getting that
  // deep.
  for (const auto& c : std::vector<Case>{{256, false}, {257, true}, {200'001, true}}) {
    // The object counts as one level, so a file 256 deep has 255 arrays in it.
    const std::string contents = nested_file(c.depth - 1);
    const auto name = "nested-" + std::to_string(c.depth) + ".json";
    write_text(dir.path() / name, contents);
    qp::testing::CapturedStderr errors;
    const auto rid = load("panel", name, {{"autoSave", false}});
    const auto got = call("panel", "get", {{"rid", rid}, {"key", "settings"}});
    ASSERT_EQ(got.ok(), !c.damaged) << c.depth;
    if (!c.damaged) {
      // The text {"settings": takes 12 characters and the closing brace one more. Cutting those 13
      // leaves just the brackets, which is what the value must dump to.
      EXPECT_EQ(got.json()["value"].dump(), contents.substr(12, contents.size() - 13));
      EXPECT_EQ(errors.text(), "");
      continue;
    }
    EXPECT_NE(got.json().get<std::string>().find("damaged"), std::string::npos) << got.text();
    EXPECT_NE(errors.text().find("[quibblepad] the store file " + (dir.path() / name).string() +
                                 " is damaged (nested deeper than 256 levels)"),
              std::string::npos)
        << errors.text();
    EXPECT_TRUE(call("panel", "set", {{"rid", rid}, {"key", "welcomeSeen"}, {"value", true}}).ok());
    EXPECT_TRUE(call("panel", "save", {{"rid", rid}}).ok());
    EXPECT_EQ(json::parse(read_text(dir.path() / name)), (json{{"welcomeSeen", true}}));
    // The copy put aside must match byte for byte, even for the file with 200,000 opening
    // brackets.
    EXPECT_EQ(read_text(dir.path() / (name + ".damaged")), contents) << c.depth;
  }
}

// The JSON parser takes a NUL byte for the end of its input; a file is sound
// only when nothing but white space follows its object.
TEST_F(StoreFixture, AnythingButWhiteSpaceAfterTheObjectMakesTheFileDamaged) {
  using namespace std::string_literals;
  struct Case {
    std::string what;
    std::string contents;
    bool damaged;
  };
  // Texts with a NUL byte need the s suffix: a plain literal turned into a string would end at the
  // NUL, and the tail under test would be gone.
  const std::vector<Case> cases = {
      {"a NUL byte, then text", "{\"a\":1}\0more text"s, true},
      {"a second value", R"({"a":1}{"b":2})", true},
      {"a word", "{\"a\":1} and more", true},
      {"a deep tail after a NUL byte", "{\"a\":1}\0"s + std::string(100'000, '['), true},
      {"a deep tail", "{\"a\":1}\n" + std::string(300, '{'), true},
      {"a NUL byte inside the object", "{\"a\":1\0}"s, true},
      {"white space", "{\"a\":1} \t\r\n\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The distance from the start of the vector is the index of the case, so the files are
    // tail-0.json, tail-1.json and so on, and no case finds the store of another.
    const std::string name = "tail-" + std::to_string(&c - cases.data()) + ".json";
    write_text(dir.path() / name, c.contents);
    qp::testing::CapturedStderr errors;
    const auto rid = load("panel", name, {{"autoSave", false}});
    const auto got = call("panel", "get", {{"rid", rid}, {"key", "a"}});
    EXPECT_EQ(got.ok(), !c.damaged) << got.text();
    // If the expectation above failed, the answer has the other shape and the checks below would
    // not fit it; go on with the next case.
    if (got.ok() != !c.damaged) continue;
    if (!c.damaged) {
      EXPECT_EQ(got.json(), (json{{"exists", true}, {"value", 1}}));
      EXPECT_EQ(errors.text(), "");
      continue;
    }
    // A NUL inside the object ends the parser's input at {"a":1 with no closing brace, so there is
    // no object at all. In the other damaged cases the object is complete and the bytes after it
    // are at fault.
    const bool after_the_object = c.what != "a NUL byte inside the object";
    const std::string damage = "[quibblepad] the store file " + (dir.path() / name).string() +
                               (after_the_object ? " is damaged (bytes after its JSON value)"
                                                 : " is damaged (not a JSON object)");
    EXPECT_NE(errors.text().find(damage), std::string::npos) << errors.text();
    EXPECT_TRUE(call("panel", "set", {{"rid", rid}, {"key", "a"}, {"value", 2}}).ok());
    EXPECT_TRUE(call("panel", "save", {{"rid", rid}}).ok());
    EXPECT_EQ(json::parse(read_text(dir.path() / name)), (json{{"a", 2}}));
    // Compared with the full contents, NUL bytes and tail included: what is put aside must not be
    // cut short either.
    EXPECT_EQ(read_text(dir.path() / (name + ".damaged")), c.contents);
  }
}

// A folder in place of the store file: it opens, but every read of it fails.
TEST_F(StoreFixture, AFileThatCannotBeReadIsMovedAsideBeforeItIsReplaced) {
  std::filesystem::create_directories(file());
  // The folder is not empty, so it cannot simply be removed, and the file inside shows later
  // whether it was moved whole.
  write_text(file() / "inside.txt", "what was there");
  qp::testing::CapturedStderr errors;
  const auto rid = load("panel", "quibblepad.json", {{"autoSave", false}});
  EXPECT_FALSE(call("panel", "get", {{"rid", rid}, {"key", "settings"}}).ok());
  EXPECT_NE(
      errors.text().find("[quibblepad] the store file " + file().string() + " cannot be read"),
      std::string::npos)
      << errors.text();

  // The set works on memory, so it succeeds although the path still names a folder.
  EXPECT_TRUE(call("panel", "set", {{"rid", rid}, {"key", "welcomeSeen"}, {"value", true}}).ok());
  const auto saved = call("panel", "save", {{"rid", rid}});
  EXPECT_TRUE(saved.ok()) << saved.text();
  EXPECT_EQ(json::parse(read_text(file())), (json{{"welcomeSeen", true}}));
  // The folder was renamed with its contents, and a plain file now stands under the old name.
  EXPECT_EQ(read_text(dir.path() / "quibblepad.json.damaged" / "inside.txt"), "what was there");
}

// A named pipe in place of the store file: opening it to read would wait for
// a writer for good. It is unreadable, answered at once, and put aside by the
// next save.
TEST_F(StoreFixture, ANamedPipeInPlaceOfTheStoreFileIsUnreadableAndNeverWaitedOn) {
  qp::testing::make_fifo(file());
  qp::testing::CapturedStderr errors;
  // The load is the step that could open the pipe and wait, so it is the one that runs under the
  // guard.
  const auto rid = qp::testing::without_waiting_on(file(), [&] {
    return load("panel", "quibblepad.json", {{"autoSave", false}});
  });
  const auto got = call("panel", "get", {{"rid", rid}, {"key", "settings"}});
  EXPECT_FALSE(got.ok());
  // The path appears twice: first in the store's own words, then in the reason given for the
  // failed read.
  EXPECT_EQ(got.json(), "the store file " + file().string() + " cannot be read (" +
                            file().string() + " is not a regular file)");
  EXPECT_NE(
      errors.text().find("[quibblepad] the store file " + file().string() + " cannot be read (" +
                         file().string() + " is not a regular file); it is kept as " +
                         file().string() + ".damaged"),
      std::string::npos)
      << errors.text();

  EXPECT_TRUE(call("panel", "set", {{"rid", rid}, {"key", "welcomeSeen"}, {"value", true}}).ok());
  EXPECT_TRUE(call("panel", "save", {{"rid", rid}}).ok());
  EXPECT_EQ(json::parse(read_text(file())), (json{{"welcomeSeen", true}}));
  struct stat aside {};
  // lstat looks at the entry without opening it; reading the pipe here would wait just as the
  // store must not.
  ASSERT_EQ(::lstat((dir.path() / "quibblepad.json.damaged").c_str(), &aside), 0);
  // It is still a pipe, so it was put aside by renaming. A copy would have had to read from it.
  EXPECT_TRUE(S_ISFIFO(aside.st_mode));
}

// A file the user may not read, as the kernel refuses it. The save runs in a
// child that gives up root first (root reads every file whatever its mode).
TEST(StoreFile, AFileTheUserMayNotReadIsKeptAsideNotOverwritten) {
  TempDir dir;
  const auto target = dir.path() / "quibblepad.json";
  const auto errors = dir.path() / "errors.txt";
  write_text(target, R"({"settings":"the user's own"})");
  ASSERT_EQ(::chmod(target.c_str(), 0), 0);
  // The child will be another user and still has to create, rename and write entries in this
  // folder.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: once the user is changed, the process may no longer change its group.
    // A run that is not root has nothing to give up and skips this.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    // The child's messages go to a file, because the parent checks their wording after the child
    // is gone.
    if (std::freopen(errors.c_str(), "w", stderr) == nullptr) ::_exit(4);
    // Opened only after root was given up, so the kernel judges each access by the new user.
    auto store = FileStore::open(target, std::nullopt, std::nullopt);
    const bool refused_reading = !store->get("settings").has_value();
    store->set("welcomeSeen", true);
    const bool saved = store->save().has_value();
    // _exit ends the process without flushing the C streams, so messages still in a buffer would
    // be lost.
    std::fflush(stderr);
    ::_exit(!refused_reading ? 5 : saved ? 0 : 6);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // The codes name the step that failed: 3 giving up root, 4 redirecting the messages, 5 a read
  // that was not refused, 6 a save that did not succeed.
  ASSERT_EQ(WEXITSTATUS(status), 0) << read_text(errors);
  // Renaming needs rights on the folder and not on the file, so a file nobody could read is still
  // kept with its contents.
  EXPECT_EQ(read_text(dir.path() / "quibblepad.json.damaged"), R"({"settings":"the user's own"})");
  EXPECT_EQ(json::parse(read_text(target)), (json{{"welcomeSeen", true}}));
  EXPECT_NE(
      read_text(errors).find("[quibblepad] the store file " + target.string() +
                             " cannot be read (cannot open " + target.string() +
                             ": Permission denied); it is kept as " + target.string() + ".damaged"),
      std::string::npos)
      << read_text(errors);
}

TEST_F(StoreFixture, AStoreFileThatIsALinkIsWrittenThroughTheLink) {
  write_text(dir.path() / "real" / "store.json", R"({"settings":"before"})");
  // A relative target is resolved from the folder the link lies in, so this names "real" in the
  // data folder whatever the working directory is.
  std::filesystem::create_symlink("real/store.json", file());
  const auto rid = load("panel", "quibblepad.json", {{"autoSave", false}});
  EXPECT_EQ(call("panel", "get", {{"rid", rid}, {"key", "settings"}}).json(),
            (json{{"exists", true}, {"value", "before"}}));
  EXPECT_TRUE(call("panel", "set", {{"rid", rid}, {"key", "settings"}, {"value", "after"}}).ok());
  EXPECT_TRUE(call("panel", "save", {{"rid", rid}}).ok());
  // Renaming a new file onto the link's own path would put a plain file there; the save has to
  // rename onto the file the link names.
  EXPECT_TRUE(std::filesystem::is_symlink(file())) << "the link was replaced by a plain file";
  EXPECT_EQ(json::parse(read_text(dir.path() / "real" / "store.json")),
            (json{{"settings", "after"}}));
  // The new contents are written beside the real file before the rename, so this is the folder in
  // which a leftover would lie.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "real")) {
    EXPECT_EQ(entry.path().filename(), "store.json") << "no temporary file is left";
  }
}

// The store file's folder replaced by a plain file once the store is open:
// every later save fails.
struct FailingSaves : StoreFixture {
  // Opens a store in a folder of its own, then takes that folder away. The number returned stays
  // good for further calls.
  std::uint64_t load_then_break(json options, const std::string& folder = "sub") {
    std::filesystem::create_directories(dir.path() / folder);
    const auto rid = load("panel", folder + "/quibblepad.json", std::move(options));
    // This removes empty folders only, so it relies on the load not having created anything in
    // there.
    std::filesystem::remove(dir.path() / folder);
    // A folder that is merely missing could be made again by the save; a plain file in its place
    // blocks the path, even for root.
    write_text(dir.path() / folder, "a file where the folder was");
    return rid;
  }
  // Stops at the parenthesis, since the system's reason follows there and is checked separately.
  // It fits the default folder "sub" only.
  std::string line() const {
    return "[quibblepad] the folder " + (dir.path() / "sub").string() + " cannot be written (";
  }
};

TEST_F(FailingSaves, AFailedAutomaticSaveIsReportedOnStandardError) {
  const auto rid = load_then_break({{"autoSave", 20u}});
  qp::testing::CapturedStderr errors;
  // The set changes memory and succeeds. The automatic save that follows has no call to answer, so
  // its failure can show only on standard error.
  EXPECT_TRUE(call("panel", "set", {{"rid", rid}, {"key", "k"}, {"value", 1}}).ok());
  ASSERT_TRUE(errors.wait_for(line())) << errors.text();
  EXPECT_NE(errors.text().find("Not a directory"), std::string::npos) << errors.text();
}

TEST_F(FailingSaves, AFailedSaveAtExitIsReportedOnStandardError) {
  const auto rid = load_then_break({{"autoSave", false}});
  EXPECT_TRUE(call("panel", "set", {{"rid", rid}, {"key", "k"}, {"value", 1}}).ok());
  // With autoSave off nothing has tried to write yet, so the capture can begin just before the
  // exit work.
  qp::testing::CapturedStderr errors;
  store->on_exit();
  EXPECT_NE(errors.text().find(line()), std::string::npos) << errors.text();
  EXPECT_NE(errors.text().find("Not a directory"), std::string::npos) << errors.text();
}

std::size_t occurrences(std::string_view text, std::string_view needle) {
  std::size_t count = 0;
  // The search goes on one character after each match, so overlapping ones count too: "aa" is
  // found twice in "aaa".
  for (auto at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

// The folder stays unwritable, for root too, while its path names a plain
// file. What the pages set is kept and reaches the file once the folder can be
// written, at the next change or at quit; the folder is named once.
TEST_F(FailingSaves, ChangesOutliveFailedSavesAndTheFolderIsNamedOnce) {
  for (const bool at_quit : {false, true}) {
    SCOPED_TRACE(at_quit ? "saved at quit" : "saved at the next change");
    // Both passes use the same facility and temporary folder, so each needs a folder name of its
    // own to get a store that has not failed before.
    const std::string folder = at_quit ? "saved-at-quit" : "saved-at-the-next-change";
    // With 20 the timer is at work as well and its failed saves add to the explicit ones; at quit,
    // only the calls and the exit work write.
    const auto rid =
        load_then_break(at_quit ? json{{"autoSave", false}} : json{{"autoSave", 20u}}, folder);
    qp::testing::CapturedStderr errors;
    // Each value is set before a save that fails, so both must be carried over from failed saves
    // to reach the file.
    EXPECT_TRUE(call("panel", "set", {{"rid", rid}, {"key", "settings"}, {"value", "one"}}).ok());
    EXPECT_FALSE(call("panel", "save", {{"rid", rid}}).ok());
    EXPECT_TRUE(call("panel", "set", {{"rid", rid}, {"key", "progress"}, {"value", "two"}}).ok());
    EXPECT_FALSE(call("panel", "save", {{"rid", rid}}).ok());
    EXPECT_EQ(call("panel", "get", {{"rid", rid}, {"key", "settings"}}).json(),
              (json{{"exists", true}, {"value", "one"}}));

    // The plain file makes way for a real folder, and from here on a save can succeed.
    std::filesystem::remove(dir.path() / folder);
    std::filesystem::create_directory(dir.path() / folder);
    const auto saved = dir.path() / folder / "quibblepad.json";
    json expected = {{"settings", "one"}, {"progress", "two"}};
    if (at_quit) {
      store->on_exit();
    } else {
      // The new change sets off another automatic save, which must write the two earlier values
      // together with this one.
      expected["welcomeSeen"] = true;
      EXPECT_TRUE(
          call("panel", "set", {{"rid", rid}, {"key", "welcomeSeen"}, {"value", true}}).ok());
      // (A discarded parse compares unequal, and not unequal, to anything.)
      qp::testing::wait_until(
          [&] { return json::parse(read_text(saved), nullptr, false) == expected; });
    }
    EXPECT_EQ(json::parse(read_text(saved), nullptr, false), expected);
    const std::string line =
        "[quibblepad] the folder " + (dir.path() / folder).string() + " cannot be written (";
    // At least two saves failed before the folder came back, yet its line appears once.
    EXPECT_EQ(occurrences(errors.text(), line), 1u) << errors.text();
    // Counting the bare prefix shows that the program printed no other line either.
    EXPECT_EQ(occurrences(errors.text(), "[quibblepad] "), 1u) << errors.text();
    EXPECT_NE(errors.text().find("Not a directory"), std::string::npos) << errors.text();
  }
}

// Starts a child that saves `target` over and over (its saved states check
// themselves: see the fixture); returns its process once its first save is
// done, or -1.
pid_t start_writer(const std::filesystem::path& target) {
  // Carries the writer's signal: the child writes into ready[1] and this process reads from
  // ready[0].
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The write end becomes the child's standard output, so the writer needs to know nothing about
  // the pipe.
  posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  // argv wants pointers to writable characters, so the path from the build and the target are held
  // in strings that live until the spawn is done.
  std::string program = QP_STORE_WRITER;
  std::string path = target.string();
  char* argv[] = {program.data(), path.data(), nullptr};
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(ready[1]);
  char byte = 0;
  // Waits for one byte. This process has closed its own write end, so a child that ends before its
  // first save makes the read return 0 instead of waiting for good.
  const bool started = spawned && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  return started ? pid : -1;
}

// Returns the first temporary file found in the folder, or nothing. Asked about a stopped writer,
// that tells whether it was caught inside a save.
std::optional<std::filesystem::path> temporary_beside(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) return entry.path();
  }
  return std::nullopt;
}

// The saved round in a writer's store file.
std::uint64_t saved_round(const std::filesystem::path& target) {
  // Contents that do not parse, or have no round, count as 0, so the caller below goes on waiting
  // instead of failing.
  const auto parsed = json::parse(read_text(target), nullptr, false);
  return parsed.is_object() && parsed.contains("n") ? parsed["n"].get<std::uint64_t>() : 0;
}

// Waits until the writer's store file holds round `until` or the writer has
// ended, whichever comes first: woken by each rename into the folder (a save
// finishing) and by the writer's end.
void await_round_or_end(pid_t writer, const std::filesystem::path& target, std::uint64_t until) {
  const int renames = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(renames, 0);
  // The watch is in place before the file is first read. A rename that falls between that look and
  // the poll is already queued and wakes it, so no save is missed.
  ASSERT_GE(::inotify_add_watch(renames, target.parent_path().c_str(), IN_MOVED_TO), 0);
  // A process descriptor becomes readable when the process ends and does not collect its exit
  // status, so the caller can still use waitpid.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, writer, 0));
  ASSERT_GE(ended, 0);
  while (saved_round(target) < until) {
    pollfd woken[] = {{renames, POLLIN, 0}, {ended, POLLIN, 0}};
    // No time limit is set: either a save finishes or the writer ends, and both wake the poll. The
    // end of the writer also ends the loop, whatever round was reached.
    if (::poll(woken, 2, -1) < 0 || (woken[1].revents & POLLIN) != 0) break;
    char events[4096];
    // Takes the queued events away, as the poll would otherwise return at once every time. Their
    // contents do not matter, because the loop reads the file itself.
    static_cast<void>(::read(renames, events, sizeof events));
  }
  ::close(ended);
  ::close(renames);
}

// A writer that saves in a loop is killed at a random moment, a thousand
// times; the file must hold one whole saved state every time.
TEST(StoreFile, SurvivesAWriterKilledMidSaveAThousandTimes) {
  TempDir dir;
  const auto target = dir.path() / "quibblepad.json";
  // The fixed seed gives the same delays in every run, though where in a save each kill lands
  // still depends on scheduling.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_us(0, 3000);
  int intact = 0;
  int mid_save = 0;  // kills that left a temporary file: the save was under way
  for (int round = 0; round < 1000; ++round) {
    // Returns after the writer's first save, so the file exists even when the delay drawn is 0.
    const pid_t pid = start_writer(target);
    ASSERT_GT(pid, 0) << "the writer did not start saving";
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    // Once the writer has been collected it can change nothing more, so the folder is looked at
    // only after this.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A writer that ended by itself was not killed in its loop, and the round would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself in round " << round;

    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
        ++mid_save;
        // One kill counts once, however many temporary files are there.
        break;
      }
    }
    const auto parsed = json::parse(read_text(target), nullptr, false);
    ASSERT_TRUE(parsed.is_object()) << "torn file in round " << round;
    ASSERT_TRUE(parsed.contains("n") && parsed.contains("payload")) << parsed.dump();
    const auto n = parsed["n"].get<std::uint64_t>();
    // The length of the payload follows from the round: for n = 1000 it is (1000 % 997) * 13 = 39.
    // A file mixed from two saves would hold a number and a payload that do not match.
    ASSERT_EQ(parsed["payload"].get<std::string>().size(), (n % 997) * 13) << "round " << round;
    ++intact;
  }
  EXPECT_EQ(intact, 1000);
  std::cout << "killed writers: 1000, of them mid-save: " << mid_save << "\n";
  // Were no kill to land inside a save, the thousand intact files would say nothing about
  // interrupted ones.
  EXPECT_GT(mid_save, 0) << "no kill landed inside a save";
  // Temporary files of killed writers are cleared by the next opening.
  auto store = FileStore::open(target, std::nullopt, std::nullopt);
  int leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) ++leftovers;
  }
  EXPECT_EQ(leftovers, 0);
}

// What a save killed between writing its temporary file and the rename
// leaves: "<store>.tmp-<process>-<n>", or the same beside the damaged copy.
// The writer's process number may since have been given to another process
// (after a restart), or to the very program that opens the store.
TEST(StoreFile, ALeftoverOfAKilledSaveGoesAtTheNextOpeningWhoeverHasItsProcessNumberNow) {
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  // Until it is waited for, the ended child keeps its number; afterwards the number belongs to no
  // process, as the first case needs.
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const auto number = [](pid_t pid) { return std::to_string(pid); };
  // The process numbers cover one that is gone, the live parent and this program itself, so a rule
  // that asks only whether the process is alive would fail here.
  const struct {
    std::string what;
    std::string name;
  } cases[] = {
      {"a writer that is gone", "quibblepad.json.tmp-" + number(gone) + "-1"},
      {"a number another live process has now",
       "quibblepad.json.tmp-" + number(::getppid()) + "-3"},
      {"the opening program's own number", "quibblepad.json.tmp-" + number(::getpid()) + "-1"},
      {"the damaged copy's", "quibblepad.json.damaged.tmp-" + number(gone) + "-2"},
  };
  for (const auto& leftover : cases) {
    TempDir dir;
    const auto target = dir.path() / "quibblepad.json";
    write_text(target, R"({"settings":"saved"})");
    // Deliberately cut short: if these bytes were ever taken for the store, the value read below
    // would not be "saved".
    write_text(dir.path() / leftover.name, R"({"settings":"half-wr)");
    auto store = FileStore::open(target, std::nullopt, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / leftover.name)) << leftover.what;
    // The outer value_or covers a failed read and the inner one a missing key. Both end in null,
    // which is not "saved", so either fails the check.
    EXPECT_EQ(store->get("settings").value_or(std::nullopt).value_or(nullptr), "saved")
        << leftover.what;
    EXPECT_EQ(read_text(target), R"({"settings":"saved"})") << leftover.what;
  }
}

// A store opened while another process is in the middle of a save of the
// same file (stopped there) must not break that save.
TEST(StoreFile, OpeningLeavesASaveUnderWayInAnotherProcessAlone) {
  TempDir dir;
  const auto target = dir.path() / "quibblepad.json";
  const pid_t writer = start_writer(target);
  ASSERT_GT(writer, 0) << "the writer did not start saving";
  int caught = 0;  // openings while the writer was stopped with its temporary file there
  // Most stops may miss a save, so there are up to 2000 tries, ending early once 20 have caught
  // one.
  for (int stop = 0; stop < 2000 && caught < 20; ++stop) {
    ASSERT_EQ(::kill(writer, SIGSTOP), 0);
    int status = 0;
    // Sending the signal does not mean the writer has stopped yet. With WUNTRACED the wait returns
    // when it has, so the folder holds still while it is examined.
    ASSERT_EQ(::waitpid(writer, &status, WUNTRACED), writer);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the writer ended: " << status;
    // A temporary file here means the writer stopped between creating it and renaming it.
    if (temporary_beside(dir.path())) {
      ++caught;
      // Opening is what clears leftovers, and this file must not be taken for one: without it, the
      // writer's rename fails when it goes on. The store itself is not needed and is dropped at
      // once.
      static_cast<void>(FileStore::open(target, std::nullopt, std::nullopt));
    }
    ASSERT_EQ(::kill(writer, SIGCONT), 0);
  }
  // With no stop inside a save, the checks below would pass without having tested anything.
  ASSERT_GT(caught, 0) << "the writer was never stopped inside a save";
  // Every save goes on to its end: the writer keeps saving, and stops only on a failed save.
  await_round_or_end(writer, target, saved_round(target) + 2);
  int status = 0;
  // WNOHANG gives 0 while the writer still runs and its number if it has ended. Two more rounds
  // were awaited first, so a save broken by the last opening has had time to end the writer.
  const pid_t ended = ::waitpid(writer, &status, WNOHANG);
  EXPECT_EQ(ended, 0) << "the writer failed a save after " << caught << " openings";
  ::kill(writer, SIGKILL);
  // If the call above already collected the writer, there is nothing left to wait for.
  if (ended == 0) ::waitpid(writer, &status, 0);
}

}  // namespace
}  // namespace qp::shell::facilities
