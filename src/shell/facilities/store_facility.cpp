// The "store" module: the pages' key-value store files.
#include <map>
#include <mutex>

#include "shell/app.hpp"
#include "shell/command_args.hpp"
#include "shell/facilities/facilities.hpp"
#include "shell/facilities/key_value_store.hpp"
#include "shell/invoke_router.hpp"
#include "shell/runtime.hpp"

namespace qp::shell::facilities {

namespace {

using Json = FileStore::Json;

std::string json_text(const Json& value) { return value.dump(); }

// "options": {"autoSave": true | false | milliseconds}; absent means true.
std::expected<std::optional<std::chrono::milliseconds>, std::string> auto_save_option(
    const CommandCall& call) {
  // The result is a delay, nullopt for no automatic saving, or an error text. Options that are
  // missing or no object, and an autoSave that is missing or null, take the default delay. For
  // example 250 gives 250 ms, false gives nullopt and "yes" gives the error.
  const auto* args = std::get_if<nlohmann::json>(&call.payload);
  const nlohmann::json* options = nullptr;
  if (args != nullptr && args->is_object()) {
    if (const auto it = args->find("options"); it != args->end() && it->is_object()) {
      options = &*it;
    }
  }
  if (options == nullptr) return kDefaultAutoSaveDelay;
  const auto it = options->find("autoSave");
  if (it == options->end() || it->is_null()) return kDefaultAutoSaveDelay;
  if (it->is_boolean()) {
    return it->get<bool>() ? std::optional(kDefaultAutoSaveDelay) : std::nullopt;
  }
  // Negative and fractional numbers are not of the unsigned kind and fall through to the error; 0
  // and 3600000 are both accepted. The bound is tested first, so the conversion to a signed count
  // cannot overflow.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() <= 3'600'000) {
    return std::chrono::milliseconds(it->get<std::int64_t>());
  }
  return std::unexpected(
      std::string("autoSave must be true, false or a delay in milliseconds up to an hour"));
}

// Keeps the opened stores under resource ids: load hands out an id, later commands send it back as
// "rid", and handle turns it into the store again. Nothing removes a store from the table, so an
// id stays valid as long as the facility lives.
class StoreFacility final : public Facility {
 public:
  explicit StoreFacility(StoreFacilityOptions options) : options_(std::move(options)) {}

  std::string_view module() const override { return "store"; }
  void attach(std::shared_ptr<App> app) override { app_ = std::move(app); }
  // A failed save says so itself.
  void on_exit() override {
    for (const auto& store : all_stores()) static_cast<void>(store->flush());
  }

  void handle(std::string_view command, CommandCall call) override;
  bool serves(std::string_view command) const override;

 private:
  using FileCommand = void (StoreFacility::*)(CommandCall&);
  using StoreCommand = void (StoreFacility::*)(std::shared_ptr<FileStore>, CommandCall&);

  // The commands that name a store file, and those on a store opened before,
  // named by its resource id ("rid").
  static const CommandRoute<FileCommand> kFileCommands[];
  static const CommandRoute<StoreCommand> kStoreCommands[];

  // Serves the reads whose result converts to Json as it is; get and entries build their answers
  // themselves.
  template <class T>
  static void answer(Resolver& resolver, const FileStore::Result<T>& result) {
    if (!result) return resolver.reject(result.error());
    resolver.resolve(json_text(Json(*result)));
  }

  void get(std::shared_ptr<FileStore> store, CommandCall& call) {
    auto key = CallArgs(call).present_text("key");
    if (!key) return call.resolver.reject(key.error());
    auto value = store->get(*key);
    if (!value) return call.resolver.reject(value.error());
    // A missing key is an answer, not an error: {"exists": false} with no "value" member. The
    // separate flag lets a page tell a missing key from a value that is null.
    Json found = Json::object();
    found["exists"] = value->has_value();
    if (*value) found["value"] = **value;
    call.resolver.resolve(json_text(found));
  }

  void set(std::shared_ptr<FileStore> store, CommandCall& call) {
    const CallArgs args(call);
    auto key = args.present_text("key");
    if (!key) return call.resolver.reject(key.error());
    // Relies on present_text having succeeded: a key was found, so the arguments are an object and
    // need no second check.
    const auto& object = **args.object();
    const auto it = object.find("value");
    // An explicit null passes this test and is stored; an absent member is rejected.
    if (it == object.end()) return call.resolver.reject(missing_key_text(call.name, "value"));
    // Carried over as text: written out from the call's JSON type and read again as the store's.
    store->set(*key, Json::parse(it->dump()));
    call.resolver.resolve("null");
  }

  void erase(std::shared_ptr<FileStore> store, CommandCall& call) {
    auto key = CallArgs(call).present_text("key");
    if (!key) return call.resolver.reject(key.error());
    call.resolver.resolve(store->erase(*key) ? "true" : "false");
  }

  void has(std::shared_ptr<FileStore> store, CommandCall& call) {
    auto key = CallArgs(call).present_text("key");
    if (!key) return call.resolver.reject(key.error());
    auto has = store->has(*key);
    if (!has) return call.resolver.reject(has.error());
    call.resolver.resolve(*has ? "true" : "false");
  }

  void keys(std::shared_ptr<FileStore> store, CommandCall& call) {
    answer(call.resolver, store->keys());
  }
  void values(std::shared_ptr<FileStore> store, CommandCall& call) {
    answer(call.resolver, store->values());
  }
  void length(std::shared_ptr<FileStore> store, CommandCall& call) {
    answer(call.resolver, store->length());
  }

  void entries(std::shared_ptr<FileStore> store, CommandCall& call) {
    auto entries = store->entries();
    if (!entries) return call.resolver.reject(entries.error());
    Json list = Json::array();
    // Each pair becomes an array of two, so a = 1 followed by b = 2 is answered as
    // [["a",1],["b",2]].
    for (auto& [key, value] : *entries) list.push_back(Json::array({key, value}));
    call.resolver.resolve(json_text(list));
  }

  void clear(std::shared_ptr<FileStore> store, CommandCall& call) {
    store->clear();
    call.resolver.resolve("null");
  }

  void reload(std::shared_ptr<FileStore> store, CommandCall& call) {
    auto reloaded = store->reload();
    if (!reloaded) return call.resolver.reject(reloaded.error());
    call.resolver.resolve("null");
  }

  // Opens a store file, or returns the id it already has. The options are checked before the
  // lookup, so a bad autoSave is refused even when the file is open already.
  void load(CommandCall& call) {
    auto name = CallArgs(call).present_text("path");
    if (!name) return call.resolver.reject(name.error());
    auto file = store_file_path(root(), *name);
    if (!file) return call.resolver.reject(file.error());
    auto auto_save = auto_save_option(call);
    if (!auto_save) return call.resolver.reject(auto_save.error());
    // Held from the lookup to the registration. Otherwise two loads of one file at the same time
    // could both miss it and open two stores on the same path.
    std::lock_guard lock(mutex_);
    // Normalising gives spellings such as a/./b.json and a/b.json one key. It works on the text of
    // the path and does not follow links.
    const std::string key = file->lexically_normal().string();
    if (const auto it = rid_by_file_.find(key); it != rid_by_file_.end()) {
      return call.resolver.resolve(std::to_string(it->second));
    }
    // Stays empty when no app is attached, since there is then no runtime to take an executor
    // from.
    std::optional<asio::any_io_executor> timers;
    if (app_) timers = app_->runtime().io().get_executor();
    // The first opening's options stand for every window of the run.
    auto store = FileStore::open(*file, *auto_save, timers);
    const std::uint64_t rid = next_rid_++;
    stores_[rid] = std::move(store);
    rid_by_file_[key] = rid;
    call.resolver.resolve(std::to_string(rid));
  }

  // Never opens a file: the answer is null unless load has registered it. The key must be built
  // just as load builds it, or the lookup would miss.
  void get_store(CommandCall& call) {
    auto name = CallArgs(call).present_text("path");
    if (!name) return call.resolver.reject(name.error());
    auto file = store_file_path(root(), *name);
    if (!file) return call.resolver.reject(file.error());
    std::lock_guard lock(mutex_);
    const auto it = rid_by_file_.find(file->lexically_normal().string());
    call.resolver.resolve(it == rid_by_file_.end() ? "null" : std::to_string(it->second));
  }

  // Saving touches the disk: off the main thread when the runtime is there.
  void save(std::shared_ptr<FileStore> store, CommandCall& call) {
    // Moved out because the answer may come after this method has returned; from here on the call
    // must not be answered through its own resolver.
    Resolver resolver = std::move(call.resolver);
    if (!app_) {
      auto saved = store->save();
      if (!saved) return resolver.reject(saved.error());
      return resolver.resolve("null");
    }
    auto& runtime = app_->runtime();
    // The lambda captures nothing and gets what it needs as parameters. A coroutine keeps its
    // parameters in its own frame, while captures would die with the temporary lambda at the end
    // of this statement.
    runtime.spawn([](Runtime& rt, std::shared_ptr<FileStore> target,
                     Resolver answer) -> asio::awaitable<void> {
      // `target` lives in the suspended coroutine's frame, so the reference holds until the
      // blocking save is done, and the shared_ptr keeps the store alive meanwhile.
      auto saved = co_await rt.run_blocking([&target] { return target->save(); });
      if (!saved) {
        answer.reject(saved.error());
      } else {
        answer.resolve("null");
      }
    }(runtime, std::move(store), std::move(resolver)));
  }

  std::filesystem::path root() const {
    return options_.root.empty() ? app_data_dir() : options_.root;
  }

  // Hands out a shared_ptr, so the command can use the store after the lock is released. An
  // unknown id gives nullptr, which handle turns into a rejection.
  std::shared_ptr<FileStore> find(std::uint64_t rid) {
    std::lock_guard lock(mutex_);
    const auto it = stores_.find(rid);
    return it == stores_.end() ? nullptr : it->second;
  }

  // Copies the pointers under the lock so that on_exit can flush the stores without holding it.
  std::vector<std::shared_ptr<FileStore>> all_stores() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<FileStore>> out;
    for (const auto& [_, store] : stores_) out.push_back(store);
    return out;
  }

  StoreFacilityOptions options_;
  std::shared_ptr<App> app_;
  // Guards stores_, rid_by_file_ and next_rid_. Commands on an open store run outside it; load
  // opens the file while holding it.
  std::mutex mutex_;
  std::map<std::uint64_t, std::shared_ptr<FileStore>> stores_;
  // From the normalised path to the id. load adds to both maps under one lock, so an id found here
  // has its store in stores_.
  std::map<std::string, std::uint64_t> rid_by_file_;
  std::uint64_t next_rid_ = 1;
};

const CommandRoute<StoreFacility::FileCommand> StoreFacility::kFileCommands[] = {
    {"load", &StoreFacility::load},
    {"get_store", &StoreFacility::get_store},
};

// "reset" runs the same method as "clear", and "delete" goes to erase because delete is a C++
// keyword.
const CommandRoute<StoreFacility::StoreCommand> StoreFacility::kStoreCommands[] = {
    {"get", &StoreFacility::get},       {"set", &StoreFacility::set},
    {"delete", &StoreFacility::erase},  {"has", &StoreFacility::has},
    {"keys", &StoreFacility::keys},     {"values", &StoreFacility::values},
    {"length", &StoreFacility::length}, {"entries", &StoreFacility::entries},
    {"clear", &StoreFacility::clear},   {"reset", &StoreFacility::clear},
    {"reload", &StoreFacility::reload}, {"save", &StoreFacility::save},
};

void StoreFacility::handle(std::string_view command, CommandCall call) {
  // File commands go first because they carry no rid. For other names the rid is checked before
  // the command, so an unknown command without a valid rid is answered with the rid error.
  if (const auto* run = route_of(kFileCommands, command)) return (this->**run)(call);
  auto rid = CallArgs(call).resource_id("rid");
  if (!rid) return call.resolver.reject(rid.error());
  auto store = find(*rid);
  if (!store) return call.resolver.reject("no store with the resource id " + std::to_string(*rid));
  if (const auto* run = route_of(kStoreCommands, command)) {
    // `run` points at the member pointer in the table row: one star reads it, and ->* calls it on
    // this object.
    return (this->**run)(std::move(store), call);
  }
  call.resolver.reject(unsupported_text(call.name));
}

bool StoreFacility::serves(std::string_view command) const {
  return route_of(kFileCommands, command) != nullptr ||
         route_of(kStoreCommands, command) != nullptr;
}

}  // namespace

std::unique_ptr<Facility> make_store(StoreFacilityOptions options) {
  return std::make_unique<StoreFacility>(std::move(options));
}

}  // namespace qp::shell::facilities
