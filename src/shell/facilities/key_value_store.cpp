/*
 * Moves values between one JSON object in memory and its file. read_file either fills data_ or
 * records why it could not, and save uses that record to put the old file aside before replacing
 * it. Changes raise generation_, and flush compares it with saved_generation_ to see whether
 * anything is unsaved. save takes save_mutex_ first and mutex_ only for short stretches, so
 * readers and setters do not wait for the disk.
 */
#include "shell/facilities/key_value_store.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>

#include "shell/facilities/atomic_file.hpp"
#include "shell/regular_file.hpp"

namespace qp::shell::facilities {

namespace {

constexpr std::string_view kDamagedSuffix = ".damaged";

// The suffix is added to the whole name, so "a/store.json" gives "a/store.json.damaged". Staying
// in the same folder lets save move the file there with a plain rename.
std::filesystem::path aside_of(const std::filesystem::path& file) {
  std::filesystem::path aside = file;
  aside += kDamagedSuffix;
  return aside;
}

}  // namespace

FileStore::FileStore(std::filesystem::path file, std::optional<std::chrono::milliseconds> auto_save,
                     std::optional<asio::any_io_executor> timers)
    : file_(std::move(file)), auto_save_(auto_save) {
  // Without both a delay and an executor there is no timer, and changed() then only counts.
  if (auto_save_ && timers) timer_.emplace(*timers);
}

std::shared_ptr<FileStore> FileStore::open(std::filesystem::path file,
                                           std::optional<std::chrono::milliseconds> auto_save,
                                           std::optional<asio::any_io_executor> timers) {
  // The store must be owned by a shared_ptr from the start, because changed() calls
  // weak_from_this(). The private constructor rules out make_shared.
  std::shared_ptr<FileStore> store(new FileStore(std::move(file), auto_save, std::move(timers)));
  // save writes both the store and its ".damaged" copy through temporaries, so both paths are
  // cleaned.
  remove_stale_temporaries(store->file_);
  remove_stale_temporaries(aside_of(store->file_));
  std::lock_guard lock(store->mutex_);
  // A refused link has already been reported by refuse(), and nothing of it will be put aside, so
  // this message would be wrong for it.
  if (auto read = store->read_file(); !read && !store->refused_) {
    std::cerr << "[quibblepad] " << read.error() << "; it is kept as "
              << aside_of(store->file_).string() << " when the store is next saved\n";
  }
  return store;
}

// Setting refused_ makes save return before it touches the disk, until a reload clears it. The
// message is printed once per store, even when a reload refuses again.
std::string FileStore::refuse(const RefusedLink& link) {
  refused_ = "the store file " + file_.string() + " is a link to " + link.named.string() +
             " that is not a store file of this user's (" + link.why +
             "); it is left as it is and nothing is saved to it";
  if (!refusal_told_) std::cerr << "[quibblepad] " << *refused_ << "\n";
  refusal_told_ = true;
  return *refused_;
}

// Leaves data_ and the generations alone, so an unsaved change still counts as unsaved and a later
// flush tries again.
FileStore::Result<void> FileStore::unwritable(const std::filesystem::path& folder,
                                              std::string reason) {
  if (!unwritable_told_) {
    std::cerr << "[quibblepad] the folder " << folder.string() << " cannot be written (" << reason
              << "); what the pages set is kept and saved at the next change and at quit\n";
  }
  unwritable_told_ = true;
  return std::unexpected(std::move(reason));
}

FileStore::Result<void> FileStore::read_file() {
  auto place = examine_store_file_place(file_);
  if (const auto* refused = std::get_if<RefusedLink>(&place)) {
    return std::unexpected(refuse(*refused));
  }
  // The path is no refused link now, so saving is possible again even if the read below fails.
  refused_.reset();
  if (auto* linked = std::get_if<LinkedStoreFile>(&place)) {
    remove_stale_temporaries(linked->path);
    // The contents came with the examination of the link, so the file is not opened a second time
    // by its path.
    data_ = std::move(linked->contents);
    damage_.reset();
    damaged_contents_.reset();
    unreadable_ = false;
    return {};
  }
  // Never read through a named pipe or a device put in the file's place: the
  // open would wait for a writer for good. Such a file is unreadable, and the
  // next save puts it aside like any unreadable store file. Nor through a link
  // put there since it was looked at.
  auto contents = read_regular_file(file_, std::numeric_limits<std::size_t>::max(), O_NOFOLLOW);
  if (!contents) {
    // No file yet is an empty store, not damage: reads succeed and find nothing.
    if (contents.error().kind == FileError::Kind::Missing) {
      data_ = Json::object();
      damage_.reset();
      damaged_contents_.reset();
      unreadable_ = false;
      return {};
    }
    damage_ =
        "the store file " + file_.string() + " cannot be read (" + contents.error().message + ")";
    // There are no bytes to copy in this case, so save has to rename the file itself.
    unreadable_ = true;
    damaged_contents_.reset();
    return std::unexpected(*damage_);
  }
  auto parsed = parse_store_text(*contents);
  if (!parsed) {
    damage_ = "the store file " + file_.string() + " is damaged (" + parsed.error() + ")";
    // The raw text is held so that save can write it to the ".damaged" file before the store file
    // is replaced.
    damaged_contents_ = std::move(*contents);
    unreadable_ = false;
    return std::unexpected(*damage_);
  }
  data_ = std::move(*parsed);
  damage_.reset();
  damaged_contents_.reset();
  unreadable_ = false;
  return {};
}

// Looks at damage_ only. A store whose link was refused at opening has none, so its values in
// memory can still be read.
FileStore::Result<void> FileStore::readable() const {
  if (damage_) return std::unexpected(*damage_);
  return {};
}

FileStore::Result<std::optional<FileStore::Json>> FileStore::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  if (auto ok = readable(); !ok) return std::unexpected(ok.error());
  const auto it = data_.find(key);
  // A missing key is a success holding an empty optional, distinct from a stored JSON null, which
  // gives an optional holding null.
  if (it == data_.end()) return std::optional<Json>();
  return std::optional<Json>(*it);
}

FileStore::Result<bool> FileStore::has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  if (auto ok = readable(); !ok) return std::unexpected(ok.error());
  return data_.contains(key);
}

FileStore::Result<std::vector<std::string>> FileStore::keys() const {
  std::lock_guard lock(mutex_);
  if (auto ok = readable(); !ok) return std::unexpected(ok.error());
  std::vector<std::string> out;
  for (const auto& [key, _] : data_.items()) out.push_back(key);
  return out;
}

FileStore::Result<std::vector<FileStore::Json>> FileStore::values() const {
  std::lock_guard lock(mutex_);
  if (auto ok = readable(); !ok) return std::unexpected(ok.error());
  std::vector<Json> out;
  for (const auto& [_, value] : data_.items()) out.push_back(value);
  return out;
}

FileStore::Result<std::vector<std::pair<std::string, FileStore::Json>>> FileStore::entries() const {
  std::lock_guard lock(mutex_);
  if (auto ok = readable(); !ok) return std::unexpected(ok.error());
  std::vector<std::pair<std::string, Json>> out;
  for (const auto& [key, value] : data_.items()) out.emplace_back(key, value);
  return out;
}

FileStore::Result<std::size_t> FileStore::length() const {
  std::lock_guard lock(mutex_);
  if (auto ok = readable(); !ok) return std::unexpected(ok.error());
  return data_.size();
}

// Works on a damaged store too: after set("a", 1), get("a") still fails until a save has replaced
// the file, which then holds what is in memory.
void FileStore::set(const std::string& key, Json value) {
  std::lock_guard lock(mutex_);
  data_[key] = std::move(value);
  changed();
}

bool FileStore::erase(const std::string& key) {
  std::lock_guard lock(mutex_);
  const bool removed = data_.erase(key) > 0;
  // Erasing a key that is not there leaves the generation alone and so causes no write.
  if (removed) changed();
  return removed;
}

void FileStore::clear() {
  std::lock_guard lock(mutex_);
  data_ = Json::object();
  changed();
}

void FileStore::changed() {
  ++generation_;
  if (!timer_ || !auto_save_) return;
  // Setting the expiry cancels the wait in progress, so a burst gives one save: with a delay of
  // 100 ms, changes at 0, 60 and 120 ms are saved at about 220 ms.
  timer_->expires_after(*auto_save_);
  // The weak pointer keeps a waiting timer from prolonging the store's life. asio never runs the
  // handler inside async_wait, so flush can take mutex_, which is still held here.
  timer_->async_wait([weak = weak_from_this()](const std::error_code& error) {
    if (error) return;  // replaced by a later change, or shut down
    // A failed save has said so itself.
    if (auto store = weak.lock()) static_cast<void>(store->flush());
  });
}

FileStore::Result<void> FileStore::reload() {
  std::lock_guard lock(mutex_);
  const Json before = data_;
  const auto damage_before = damage_;
  if (auto read = read_file(); !read) {
    // The values in memory stay readable; the next save replaces the file.
    data_ = before;
    // unreadable_ and damaged_contents_ are not restored: the next save needs them to keep the bad
    // file before replacing it.
    damage_ = damage_before;
    return read;
  }
  // Memory now equals the file, so both counters meet: from generation 5 both become 6 and flush
  // has nothing to do. Unsaved changes are dropped.
  saved_generation_ = ++generation_;
  return {};
}

FileStore::Result<void> FileStore::save() {
  std::lock_guard save_lock(save_mutex_);
  std::string text;
  std::uint64_t generation = 0;
  std::optional<std::string> damaged;
  bool unreadable = false;
  {
    // Everything the write needs is copied under the lock, which is then released for the slow
    // disk work.
    std::lock_guard lock(mutex_);
    if (refused_) return std::unexpected(*refused_);
    text = data_.dump(2) + "\n";
    generation = generation_;
    damaged = damaged_contents_;
    unreadable = unreadable_;
  }
  // The path is examined again because what is there may have changed since it was read.
  auto place = examine_store_file_place(file_);
  if (const auto* refused = std::get_if<RefusedLink>(&place)) {
    std::lock_guard lock(mutex_);
    return std::unexpected(refuse(*refused));
  }
  const auto folder = file_.parent_path();
  const auto aside = aside_of(file_);
  // Keep what could not be read before it is replaced, always beside the
  // store's own path.
  if (damaged) {
    // If the copy fails, the save stops here, while the damaged file is still in place.
    if (auto kept = write_file_atomically(aside, *damaged); !kept) {
      return unwritable(folder, kept.error());
    }
  } else if (unreadable && std::holds_alternative<OwnStoreFile>(place)) {
    // rename acts on the name itself, so for a link it would move the link and not the file behind
    // it; hence the OwnStoreFile condition.
    const int error = std::rename(file_.c_str(), aside.c_str()) == 0 ? 0 : errno;
    // ENOENT means the file has gone meanwhile, so there is nothing to keep and the save goes on.
    if (error != 0 && error != ENOENT) {
      return unwritable(folder, "the store file " + file_.string() +
                                    " could not be read and cannot be kept as " + aside.string() +
                                    " (" + std::strerror(error) + "), so it is not replaced");
    }
  }
  if (auto* linked = std::get_if<LinkedStoreFile>(&place)) {
    // Renamed over the file that was checked, in the folder that holds it.
    auto written = write_file_atomically_in(linked->folder.get(), linked->path.parent_path(),
                                            linked->name, text, linked->identity);
    if (!written) return unwritable(linked->path.parent_path(), written.error());
  } else if (auto written = write_file_atomically(file_, text); !written) {
    return unwritable(folder, written.error());
  }
  std::lock_guard lock(mutex_);
  // Only the copied generation counts as saved. If 7 was copied and a set made it 8 during the
  // write, flush still sees a difference. The comparison keeps a higher number set by a reload.
  if (saved_generation_ < generation) saved_generation_ = generation;
  damage_.reset();
  damaged_contents_.reset();
  unreadable_ = false;
  return {};
}

FileStore::Result<void> FileStore::flush() {
  {
    std::lock_guard lock(mutex_);
    // The lock ends with this block because save locks mutex_ itself, and a std::mutex cannot be
    // locked twice by one thread.
    if (saved_generation_ == generation_) return {};
  }
  return save();
}

std::optional<std::string> FileStore::damage() const {
  std::lock_guard lock(mutex_);
  return damage_;
}

// Works on the text alone and never looks at the disk: "a/b.json" gives root/a/b.json, while
// "a//b" and "../b" are refused.
std::expected<std::filesystem::path, std::string> store_file_path(const std::filesystem::path& root,
                                                                  std::string_view name) {
  const auto refuse = [&](std::string_view why) {
    return std::unexpected("invalid store path \"" + std::string(name) + "\": " + std::string(why));
  };
  if (name.empty()) return refuse("empty");
  if (name.size() > 1024) return refuse("too long");
  if (name.front() == '/') return refuse("must be relative to the data folder");
  // A NUL would end the path early once it is passed to a C call.
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return refuse("holds '\\' or NUL");
  }
  std::filesystem::path out = root;
  std::size_t start = 0;
  // The "<=" lets a trailing slash be caught: for "a/" start becomes 2, equal to the size, and the
  // empty segment is refused.
  while (start <= name.size()) {
    const auto slash = name.find('/', start);
    const auto segment =
        name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
    if (segment.empty()) return refuse("empty segment");
    if (segment == "." || segment == "..") return refuse("\".\" and \"..\" are not allowed");
    if (segment.size() > 255) return refuse("segment too long");
    out /= std::string(segment);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

}  // namespace qp::shell::facilities
