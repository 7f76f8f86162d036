// A store file that is a symbolic link. Saves go through it only to a store
// file of this user's; whatever else it names, wherever that is, is left
// exactly as it is, and the store runs on what the pages set in memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "store_fixture.hpp"
#include "support/captured_stderr.hpp"
#include "temp_dir.hpp"

namespace qp::shell::facilities {
namespace {

using nlohmann::json;
using qp::test::read_text;
using qp::test::write_text;

// Serves as user and group of the file that must be refused; it has to differ from the user who
// runs the tests.
constexpr uid_t kAnotherUser = 65534;

// Keeps the data folder and the places the links point to apart, so that a change on either side
// can be seen by itself.
struct StoreLinks : test::StoreFixture {
  // SetUp runs after construction, so this override already holds when the store is first made.
  std::filesystem::path data_folder() const override { return dir.path() / "data"; }
  // Where the links point: beside the data folder, not in it.
  std::filesystem::path outside() const { return dir.path() / "outside"; }

  // A fresh facility (a new run) over an empty data folder.
  void start_over() {
    std::filesystem::remove_all(data_folder());
    std::filesystem::create_directories(data_folder());
    // The assignment destroys the previous facility with the stores it had open, so the next load
    // looks at the file afresh and does not find an earlier store.
    store = make_store(StoreFacilityOptions{data_folder()});
    store->attach(app);
  }
};

// Counts only lines with the program's own prefix, so output from elsewhere on the same stream
// does not upset the expected number.
std::size_t lines_of_the_program(const std::string& text) {
  std::size_t count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("[quibblepad] ")) ++count;
  }
  return count;
}

// Everything under `folder` that a writer could have changed: each entry's
// name, kind, owner, mode, inode, device number, change time and contents (of
// files) or target (of links), and the folder's own modification time.
std::string snapshot(const std::filesystem::path& folder) {
  std::ostringstream out;
  const auto describe = [&](const std::filesystem::path& path) {
    struct stat info {};
    // lstat does not follow links: a link is described as itself, even when it names nothing.
    if (::lstat(path.c_str(), &info) != 0) {
      out << path.string() << " missing\n";
      return;
    }
    // The kernel moves the change time on whenever contents, mode or owner are written, so even a
    // rewrite with the very same bytes can show.
    out << path.string() << " mode " << info.st_mode << " owner " << info.st_uid << ":"
        << info.st_gid << " inode " << info.st_ino << " device " << info.st_rdev << " changed "
        << info.st_ctim.tv_sec << "." << info.st_ctim.tv_nsec << " modified " << info.st_mtim.tv_sec
        << "." << info.st_mtim.tv_nsec;
    // Only regular files are read, because opening a named pipe would wait for a writer. Dumping
    // the contents as a JSON string keeps them on one line.
    if (S_ISREG(info.st_mode)) out << " holds " << json(read_text(path)).dump();
    if (S_ISLNK(info.st_mode)) out << " names " << std::filesystem::read_symlink(path).string();
    out << "\n";
  };
  std::vector<std::filesystem::path> entries = {folder};
  // The iterator throws when the folder does not exist, so each target's maker creates it, even
  // the one that puts nothing inside.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    entries.push_back(entry.path());
  }
  // A directory is listed in no particular order; sorting makes two snapshots comparable as text.
  std::ranges::sort(entries);
  for (const auto& entry : entries) describe(entry);
  return out.str();
}

// One thing a store file may link to that must be refused. The reason is put between parentheses
// in the line the test expects.
struct LinkTarget {
  std::string what;
  // Makes the target in the folder given and returns what the link names.
  std::function<std::filesystem::path(const std::filesystem::path&)> make;
  std::string why;  // the reason the line gives
};

std::filesystem::path text_file(const std::filesystem::path& folder) {
  // The file belongs to the user and can be read, so what it holds is the one ground for refusing
  // it.
  write_text(folder / "passwd", "root:x:0:0:root:/root:/bin/bash\n");
  return folder / "passwd";
}

const std::vector<LinkTarget>& refused_targets() {
  // A single static vector, returned by reference, lets the test subtract pointers to get the
  // index of a row.
  static const std::vector<LinkTarget> targets = {
      {"a text file", text_file, "it does not read as a store file: not a JSON object"},
      {"a link to a link to a text file",
       [](const std::filesystem::path& folder) {
         // The store file names "middle", which names the text file, so the check has to judge the
         // end of the chain and not the first step.
         std::filesystem::create_symlink(text_file(folder), folder / "middle");
         return folder / "middle";
       },
       "it does not read as a store file: not a JSON object"},
      {"the user's store file, damaged",
       [](const std::filesystem::path& folder) {
         // A damaged file in the data folder itself is put aside at the next save; one reached
         // through a link has to stay where it is.
         write_text(folder / "store.json", R"({"settings": "half a wri)");
         return folder / "store.json";
       },
       "it does not read as a store file: not a JSON object"},
      {"a folder",
       [](const std::filesystem::path& folder) {
         write_text(folder / "store.json" / "inside.txt", "what was there");
         return folder / "store.json";
       },
       "it is a folder"},
      {"a device",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directories(folder);
         const auto device = folder / "null";
         // Making a device takes rights that even root may lack in a container. The pipe used
         // instead is refused for the same reason, so the row still holds.
         if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
           std::cout << "no device can be made here; a named pipe stands in for it\n";
           EXPECT_EQ(::mkfifo(device.c_str(), 0600), 0);
         }
         return device;
       },
       "it is not a regular file"},
      {"a named pipe",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directories(folder);
         EXPECT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
         return folder / "pipe";
       },
       "it is not a regular file"},
      // Root may write any file: the check is whose it is, not who may write it.
      {"another user's store file, writable by all",
       [](const std::filesystem::path& folder) {
         const auto theirs = folder / "theirs.json";
         write_text(theirs, R"({"settings":"theirs"})");
         EXPECT_EQ(::chmod(theirs.c_str(), 0666), 0);
         // Giving a file away needs root, which is what the message tells whoever runs the tests
         // otherwise.
         EXPECT_EQ(::chown(theirs.c_str(), kAnotherUser, kAnotherUser), 0)
             << "the tests run as root";
         return theirs;
       },
       "it belongs to another user"},
      {"nothing (a dangling link)",
       [](const std::filesystem::path& folder) {
         // The folder exists but the file does not, so a save that went through the link would
         // create missing.json and change the snapshot.
         std::filesystem::create_directories(folder);
         return folder / "missing.json";
       },
       "it names nothing"},
  };
  return targets;
}

TEST_F(StoreLinks, ALinkToAnythingButAStoreFileOfTheUsersIsLeftAsItIs) {
  for (const auto& target : refused_targets()) {
    SCOPED_TRACE(target.what);
    start_over();
    // Rows get a folder each, named by index, so a snapshot covers just the target of its own row.
    const auto folder = outside() / std::to_string(&target - refused_targets().data());
    const auto named = target.make(folder);
    std::filesystem::create_symlink(named, file());
    // Taken before the store is opened, so that a change made by the load counts as well.
    const auto before = snapshot(folder);

    qp::testing::CapturedStderr errors;
    const auto rid = load("settings", "quibblepad.json");
    EXPECT_EQ(call("panel", "get", {{"rid", rid}, {"key", "settings"}}).json(),
              (json{{"exists", false}}))
        << "nothing is read through the link";
    EXPECT_TRUE(call("settings", "set", {{"rid", rid}, {"key", "settings"}, {"value", "v"}}).ok());
    EXPECT_EQ(call("panel", "get", {{"rid", rid}, {"key", "settings"}}).json(),
              (json{{"exists", true}, {"value", "v"}}))
        << "the store runs on what the pages set";
    // The link cannot be written through, and the page has to learn that its value is not on disk.
    EXPECT_FALSE(call("settings", "save", {{"rid", rid}}).ok());
    // The change is still unsaved, so the exit work is one more occasion to write; the snapshot
    // below is compared after it.
    store->on_exit();

    EXPECT_EQ(snapshot(folder), before);
    EXPECT_EQ(std::filesystem::read_symlink(file()), named) << "the link stays as it was";
    std::vector<std::filesystem::path> in_data_folder;
    for (const auto& entry : std::filesystem::directory_iterator(data_folder())) {
      in_data_folder.push_back(entry.path());
    }
    // A temporary file or a copy put aside would appear as a second entry.
    EXPECT_EQ(in_data_folder, std::vector{file()}) << "nothing is made beside the link";
    const std::string line = "[quibblepad] the store file " + file().string() + " is a link to " +
                             named.string() + " that is not a store file of this user's (" +
                             target.why + "); it is left as it is and nothing is saved to it\n";
    EXPECT_NE(errors.text().find(line), std::string::npos) << errors.text();
    // The load, the failed save and the exit all concern the same link, yet it is reported once.
    EXPECT_EQ(lines_of_the_program(errors.text()), 1u) << errors.text();
  }
}

TEST_F(StoreLinks, ALinkToAStoreFileOfTheUsersAnywhereIsWrittenThrough) {
  start_over();
  const auto folder = outside() / "dotfiles";
  write_text(folder / "store.json", R"({"settings":"before","welcomeSeen":true})");
  // Two links in a row: the save has to end at store.json and leave current.json a link.
  std::filesystem::create_symlink(folder / "store.json", folder / "current.json");
  std::filesystem::create_symlink(folder / "current.json", file());

  qp::testing::CapturedStderr errors;
  // With autoSave off, the explicit save below is what writes the file.
  const auto rid = load("settings", "quibblepad.json", {{"autoSave", false}});
  EXPECT_EQ(call("panel", "get", {{"rid", rid}, {"key", "settings"}}).json(),
            (json{{"exists", true}, {"value", "before"}}));
  EXPECT_TRUE(
      call("settings", "set", {{"rid", rid}, {"key", "settings"}, {"value", "after"}}).ok());
  const auto saved = call("settings", "save", {{"rid", rid}});
  EXPECT_TRUE(saved.ok()) << saved.text();

  // The key no page touched is still there, because the save writes the whole object that was read
  // at the load.
  EXPECT_EQ(json::parse(read_text(folder / "store.json")),
            (json{{"settings", "after"}, {"welcomeSeen", true}}));
  EXPECT_EQ(std::filesystem::read_symlink(file()), folder / "current.json");
  EXPECT_EQ(std::filesystem::read_symlink(folder / "current.json"), folder / "store.json");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"current.json", "store.json"}))
      << "no temporary file is left";
  EXPECT_EQ(lines_of_the_program(errors.text()), 0u) << errors.text();
}

// The link's target is looked at again at every save: a store file that was
// sound when the store opened may since have been replaced by something else.
TEST_F(StoreLinks, ATargetThatStopsBeingAStoreFileIsLeftAsItIs) {
  start_over();
  const auto folder = outside() / "dotfiles";
  write_text(folder / "store.json", R"({"settings":"before"})");
  std::filesystem::create_symlink(folder / "store.json", file());
  const auto rid = load("settings", "quibblepad.json", {{"autoSave", false}});
  EXPECT_EQ(call("panel", "get", {{"rid", rid}, {"key", "settings"}}).json(),
            (json{{"exists", true}, {"value", "before"}}));

  write_text(folder / "store.json", "some notes of the user's\n");
  // Taken after the file was replaced, so it records the user's notes as what must survive.
  const auto before = snapshot(folder);
  qp::testing::CapturedStderr errors;
  EXPECT_TRUE(
      call("settings", "set", {{"rid", rid}, {"key", "settings"}, {"value", "after"}}).ok());
  EXPECT_FALSE(call("settings", "save", {{"rid", rid}}).ok());
  // A second attempt must fail like the first, without printing the line again.
  EXPECT_FALSE(call("settings", "save", {{"rid", rid}}).ok());
  store->on_exit();

  EXPECT_EQ(snapshot(folder), before);
  // This is the name a damaged file is moved to when it lies in the data folder; nothing may be
  // moved there on account of a link.
  EXPECT_FALSE(std::filesystem::exists(data_folder() / "quibblepad.json.damaged"));
  EXPECT_NE(errors.text().find(
                "[quibblepad] the store file " + file().string() + " is a link to " +
                (folder / "store.json").string() +
                " that is not a store file of this user's (it does not read as a store file: "
                "not a JSON object); it is left as it is and nothing is saved to it\n"),
            std::string::npos)
      << errors.text();
  EXPECT_EQ(lines_of_the_program(errors.text()), 1u) << errors.text();
  // Memory outlives the refused saves and the exit work: the value set after the target changed is
  // still served.
  EXPECT_EQ(call("panel", "get", {{"rid", rid}, {"key", "settings"}}).json(),
            (json{{"exists", true}, {"value", "after"}}));
}

}  // namespace
}  // namespace qp::shell::facilities
