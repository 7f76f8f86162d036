// The "store" module: the pages' key-value store files.
#include <map>
#include <mutex>

#include "shell/app.hpp"
#include "shell/facilities/call_args.hpp"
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
  if (it->is_number_unsigned() && it->get<std::uint64_t>() <= 3'600'000) {
    return std::chrono::milliseconds(it->get<std::int64_t>());
  }
  return std::unexpected(
      std::string("autoSave must be true, false or a delay in milliseconds up to an hour"));
}

class StoreFacility final : public Facility {
 public:
  explicit StoreFacility(StoreFacilityOptions options) : options_(std::move(options)) {}

  std::string_view module() const override { return "store"; }
  void attach(std::shared_ptr<App> app) override { app_ = std::move(app); }
  void on_exit() override {
    for (const auto& store : all_stores()) {
      if (auto saved = store->flush(); !saved) report_unsaved(store->file(), saved.error());
    }
  }

  void handle(std::string_view command, CommandCall call) override {
    if (command == "load") return load(call);
    if (command == "get_store") return get_store(call);
    auto rid = id_arg(call, "rid");
    if (!rid) return call.resolver.reject(rid.error());
    auto store = find(*rid);
    if (!store)
      return call.resolver.reject("no store with the resource id " + std::to_string(*rid));
    auto& resolver = call.resolver;

    if (command == "get") {
      auto key = string_arg(call, "key");
      if (!key) return resolver.reject(key.error());
      auto value = store->get(*key);
      if (!value) return resolver.reject(value.error());
      Json answer = Json::object();
      answer["exists"] = value->has_value();
      if (*value) answer["value"] = **value;
      return resolver.resolve(json_text(answer));
    }
    if (command == "set") {
      auto key = string_arg(call, "key");
      if (!key) return resolver.reject(key.error());
      const auto& args = std::get<nlohmann::json>(call.payload);
      const auto it = args.find("value");
      if (it == args.end()) return resolver.reject(missing_key_text(call.name, "value"));
      store->set(*key, Json::parse(it->dump()));
      return resolver.resolve("null");
    }
    if (command == "delete" || command == "has") {
      auto key = string_arg(call, "key");
      if (!key) return resolver.reject(key.error());
      if (command == "delete") return resolver.resolve(store->erase(*key) ? "true" : "false");
      auto has = store->has(*key);
      if (!has) return resolver.reject(has.error());
      return resolver.resolve(*has ? "true" : "false");
    }
    if (command == "keys") return answer(resolver, store->keys());
    if (command == "values") return answer(resolver, store->values());
    if (command == "length") return answer(resolver, store->length());
    if (command == "entries") {
      auto entries = store->entries();
      if (!entries) return resolver.reject(entries.error());
      Json list = Json::array();
      for (auto& [key, value] : *entries) list.push_back(Json::array({key, value}));
      return resolver.resolve(json_text(list));
    }
    if (command == "clear" || command == "reset") {
      store->clear();
      return resolver.resolve("null");
    }
    if (command == "reload") {
      auto reloaded = store->reload();
      if (!reloaded) return resolver.reject(reloaded.error());
      return resolver.resolve("null");
    }
    if (command == "save") return save(std::move(store), std::move(call.resolver));
    resolver.reject(unsupported_text(call.name));
  }

 private:
  template <class T>
  static void answer(Resolver& resolver, const FileStore::Result<T>& result) {
    if (!result) return resolver.reject(result.error());
    resolver.resolve(json_text(Json(*result)));
  }

  void load(CommandCall& call) {
    auto name = string_arg(call, "path");
    if (!name) return call.resolver.reject(name.error());
    auto file = store_file_path(root(), *name);
    if (!file) return call.resolver.reject(file.error());
    auto auto_save = auto_save_option(call);
    if (!auto_save) return call.resolver.reject(auto_save.error());
    std::lock_guard lock(mutex_);
    const std::string key = file->lexically_normal().string();
    if (const auto it = rid_by_file_.find(key); it != rid_by_file_.end()) {
      return call.resolver.resolve(std::to_string(it->second));
    }
    std::optional<asio::any_io_executor> timers;
    if (app_) timers = app_->runtime().io().get_executor();
    // The first opening's options stand for every window of the run.
    auto store = FileStore::open(*file, *auto_save, timers);
    const std::uint64_t rid = next_rid_++;
    stores_[rid] = std::move(store);
    rid_by_file_[key] = rid;
    call.resolver.resolve(std::to_string(rid));
  }

  void get_store(CommandCall& call) {
    auto name = string_arg(call, "path");
    if (!name) return call.resolver.reject(name.error());
    auto file = store_file_path(root(), *name);
    if (!file) return call.resolver.reject(file.error());
    std::lock_guard lock(mutex_);
    const auto it = rid_by_file_.find(file->lexically_normal().string());
    call.resolver.resolve(it == rid_by_file_.end() ? "null" : std::to_string(it->second));
  }

  // Saving touches the disk: off the main thread when the runtime is there.
  void save(std::shared_ptr<FileStore> store, Resolver resolver) {
    if (!app_) {
      auto saved = store->save();
      if (!saved) return resolver.reject(saved.error());
      return resolver.resolve("null");
    }
    auto& runtime = app_->runtime();
    runtime.spawn([](Runtime& rt, std::shared_ptr<FileStore> target,
                     Resolver answer) -> asio::awaitable<void> {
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

  std::shared_ptr<FileStore> find(std::uint64_t rid) {
    std::lock_guard lock(mutex_);
    const auto it = stores_.find(rid);
    return it == stores_.end() ? nullptr : it->second;
  }

  std::vector<std::shared_ptr<FileStore>> all_stores() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<FileStore>> out;
    for (const auto& [_, store] : stores_) out.push_back(store);
    return out;
  }

  StoreFacilityOptions options_;
  std::shared_ptr<App> app_;
  std::mutex mutex_;
  std::map<std::uint64_t, std::shared_ptr<FileStore>> stores_;
  std::map<std::string, std::uint64_t> rid_by_file_;
  std::uint64_t next_rid_ = 1;
};

}  // namespace

std::unique_ptr<Facility> make_store(StoreFacilityOptions options) {
  return std::make_unique<StoreFacility>(std::move(options));
}

}  // namespace qp::shell::facilities
