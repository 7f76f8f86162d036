// The key-value store's files: one JSON object per file, held in memory once
// per process and shared by every window, saved atomically and (when asked)
// automatically a short while after the last change.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/facilities/store_file_place.hpp"

namespace qp::shell::facilities {

inline constexpr std::chrono::milliseconds kDefaultAutoSaveDelay{100};

class FileStore : public std::enable_shared_from_this<FileStore> {
 public:
  using Json = StoreJson;
  template <class T>
  using Result = std::expected<T, std::string>;

  // `auto_save`: the delay after the last change (none: only explicit saves).
  // Timers run on `timers` (none: no automatic saving).
  static std::shared_ptr<FileStore> open(std::filesystem::path file,
                                         std::optional<std::chrono::milliseconds> auto_save,
                                         std::optional<asio::any_io_executor> timers);

  const std::filesystem::path& file() const { return file_; }

  // Reads fail while the file on disk is damaged (not a JSON object, with
  // anything but white space after it, or nested too deeply) or cannot be
  // read, until a save has replaced it; the damaged contents are kept beside it
  // as "<name>.damaged" first, and a file that could not be read is moved there
  // (a save that cannot move it aside fails and leaves it in place). Opening
  // says so on standard error.
  //
  // A store file that is a symbolic link is read and written through the link
  // only while the link names a store file of this user's (see
  // store_file_place.hpp). A link to anything else is left as it is: the store
  // says so once, reads nothing through it and holds its values in memory
  // only, for the rest of its life (a reload looks again).
  //
  // A save that fails keeps the changes in memory; the next change (with
  // automatic saving) and the save at exit try again. The first failed save
  // says which folder could not be written; later ones say nothing more.
  Result<std::optional<Json>> get(const std::string& key) const;
  Result<bool> has(const std::string& key) const;
  Result<std::vector<std::string>> keys() const;
  Result<std::vector<Json>> values() const;
  Result<std::vector<std::pair<std::string, Json>>> entries() const;
  Result<std::size_t> length() const;

  void set(const std::string& key, Json value);
  bool erase(const std::string& key);  // whether the key was there
  void clear();

  // Reads the file again; on failure the values in memory stay.
  Result<void> reload();
  // Writes the file now (blocking: disk and fsync).
  Result<void> save();
  // Saves when there are unsaved changes.
  Result<void> flush();

  std::optional<std::string> damage() const;

 private:
  FileStore(std::filesystem::path file, std::optional<std::chrono::milliseconds> auto_save,
            std::optional<asio::any_io_executor> timers);
  Result<void> read_file();                // mutex_ held
  Result<void> readable() const;           // mutex_ held
  void changed();                          // mutex_ held
  std::string refuse(const RefusedLink&);  // mutex_ held; gives the reason
  Result<void> unwritable(const std::filesystem::path& folder, std::string reason);

  const std::filesystem::path file_;
  const std::optional<std::chrono::milliseconds> auto_save_;
  mutable std::mutex mutex_;
  Json data_ = Json::object();
  std::uint64_t generation_ = 0;        // bumped by every change
  std::uint64_t saved_generation_ = 0;  // the generation last written
  std::optional<std::string> damage_;
  std::optional<std::string> damaged_contents_;
  bool unreadable_ = false;             // the file is there, but reading it failed
  std::optional<std::string> refused_;  // the store file is a link it leaves alone
  bool refusal_told_ = false;
  std::optional<asio::steady_timer> timer_;
  std::mutex save_mutex_;         // one save at a time
  bool unwritable_told_ = false;  // save_mutex_ held
};

// Relative store paths below a root folder: no absolute paths, no "." or
// ".." segments, no '\' or NUL, no empty segments.
std::expected<std::filesystem::path, std::string> store_file_path(const std::filesystem::path& root,
                                                                  std::string_view name);

}  // namespace qp::shell::facilities
