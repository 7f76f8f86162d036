// The "http" module: fetch (check the scope, keep the request), fetch_send
// (send it off the main thread), fetch_read_body, fetch_cancel(_body).
#include <chrono>
#include <functional>
#include <map>
#include <mutex>

#include "shell/app.hpp"
#include "shell/command_args.hpp"
#include "shell/facilities/base64.hpp"
#include "shell/facilities/facilities.hpp"
#include "shell/facilities/http_client.hpp"
#include "shell/invoke_router.hpp"
#include "shell/runtime.hpp"
#include "shell/url_scope.hpp"

namespace qp::shell::facilities {

namespace {

// Counts unsent requests, requests on their way and unread bodies together. A finished request
// makes room for its own body, so sending does not raise the count.
constexpr std::size_t kMaxOpenResources = 256;
// How long a request that is never sent, or a body that is never read, is
// kept for a page that may have gone away.
constexpr std::chrono::minutes kUnclaimedLife{2};

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// Held by the map and, once sent, by the task as well, so it outlives its removal from the map.
// The State mutex guards sent and kept; cancelled is atomic because the transfer reads it without
// that mutex.
struct PendingRequest {
  HttpRequest request;
  std::atomic<bool> cancelled{false};
  bool sent = false;
  std::chrono::steady_clock::time_point kept;
};

// Builds a request from the page's JSON without storing anything, so a refusal leaves nothing to
// clean up. Optional fields that are null count as absent and keep the defaults of HttpRequest.
std::expected<HttpRequest, std::string> request_from(const CommandCall& call,
                                                     const config::UrlScope& scope) {
  auto config = CallArgs(call).present("clientConfig");
  if (!config) return std::unexpected(config.error());
  const auto& c = **config;
  if (!c.is_object())
    return std::unexpected(wrong_kind_text(call.name, "clientConfig", "an object"));
  HttpRequest request;
  if (const auto it = c.find("method"); it != c.end() && !it->is_null()) {
    if (!it->is_string()) return std::unexpected(std::string("method must be a string"));
    request.method = it->get<std::string>();
  }
  const auto url = c.find("url");
  if (url == c.end() || !url->is_string())
    return std::unexpected(std::string("url must be a string"));
  // Checked here, before anything is kept or sent.
  auto checked = check_url_scope(scope, url->get<std::string>());
  if (!checked) return std::unexpected(checked.error());
  request.url = checked->serialize_without_fragment();
  if (const auto it = c.find("headers"); it != c.end() && !it->is_null()) {
    if (!it->is_array()) return std::unexpected(std::string("headers must be a list of pairs"));
    for (const auto& pair : *it) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        return std::unexpected(std::string("headers must be a list of [name, value] texts"));
      }
      request.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }
  if (const auto it = c.find("data"); it != c.end() && !it->is_null()) {
    if (it->is_string()) {
      auto bytes = base64_decode(it->get<std::string>());
      if (!bytes) return std::unexpected(std::string("data must be base64"));
      request.body = std::move(*bytes);
    } else if (it->is_array()) {
      // Each number becomes one byte: [72, 105] gives "Hi", while 256, -1 or 1.5 is refused. An
      // empty list gives an empty body, which is not the same as no body.
      std::string bytes;
      for (const auto& byte : *it) {
        if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) {
          return std::unexpected(std::string("data must be a list of bytes"));
        }
        bytes += static_cast<char>(byte.get<std::uint8_t>());
      }
      request.body = std::move(bytes);
    } else {
      return std::unexpected(std::string("data must be base64 or a list of bytes"));
    }
  }
  if (const auto it = c.find("connectTimeout"); it != c.end() && !it->is_null()) {
    if (!it->is_number_unsigned())
      return std::unexpected(std::string("connectTimeout must be milliseconds"));
    request.connect_timeout =
        std::chrono::milliseconds(std::min<std::uint64_t>(it->get<std::uint64_t>(), 120'000));
  }
  if (const auto it = c.find("maxRedirections"); it != c.end() && !it->is_null()) {
    if (!it->is_number_unsigned())
      return std::unexpected(std::string("maxRedirections must be a count"));
    // Capped at 20 while still 64 bits wide; narrowed first, 4294967296 would turn into 0. The
    // value 0 is kept and hands redirects back to the page.
    request.max_redirections =
        static_cast<unsigned>(std::min<std::uint64_t>(it->get<std::uint64_t>(), 20));
  }
  if (auto valid = validate_request(request); !valid) return std::unexpected(valid.error());
  return request;
}

// A page makes up to three calls: fetch stores a checked request and gives its id, fetch_send runs
// it and gives the status, headers and a second id, and fetch_read_body takes the body under that
// id. The State they share is locked for each step.
class HttpFacility final : public Facility {
 public:
  explicit HttpFacility(HttpOptions options)
      : scope_(options.scope ? std::move(*options.scope)
                             : config::default_permission_table().http_scope),
        cookie_file_(options.cookie_file.empty() ? app_cache_dir() / ".cookies"
                                                 : std::move(options.cookie_file)) {
    state_->clock =
        options.clock ? std::move(options.clock) : Clock(&std::chrono::steady_clock::now);
  }

  std::string_view module() const override { return "http"; }
  void attach(std::shared_ptr<App> app) override { app_ = std::move(app); }

  void handle(std::string_view command, CommandCall call) override;
  bool serves(std::string_view command) const override;

 private:
  // The commands on a request or a response body kept before, named by its
  // resource id ("rid").
  using ResourceCommand = void (HttpFacility::*)(std::uint64_t rid, CommandCall&);
  static const CommandRoute<ResourceCommand> kResourceCommands[];

  // An unsent request is dropped at once. One on its way only gets its flag set, and its task
  // removes it when the transfer ends. An unknown id is answered like a known one, so cancelling
  // late or twice does no harm.
  void cancel(std::uint64_t rid, CommandCall& call) {
    std::lock_guard lock(state_->mutex);
    if (const auto it = state_->requests.find(rid); it != state_->requests.end()) {
      it->second->cancelled = true;
      if (!it->second->sent) state_->requests.erase(it);
    }
    call.resolver.resolve("null");
  }

  void read_body(std::uint64_t rid, CommandCall& call) {
    std::unique_lock lock(state_->mutex);
    state_->drop_unclaimed();
    const auto it = state_->bodies.find(rid);
    if (it == state_->bodies.end()) {
      return call.resolver.reject("no response body with the resource id " + std::to_string(rid));
    }
    // A body can be read once: it is moved out and its entry erased, so a second read is rejected.
    // The lock is released before encoding, since 16 MiB grow to about 22 MiB of base64 and other
    // calls need not wait for that.
    const std::string body = std::move(it->second.bytes);
    state_->bodies.erase(it);
    lock.unlock();
    nlohmann::json answer = {{"data", base64_encode(body)}};
    call.resolver.resolve(answer.dump());
  }

  void cancel_body(std::uint64_t rid, CommandCall& call) {
    std::lock_guard lock(state_->mutex);
    state_->bodies.erase(rid);
    call.resolver.resolve("null");
  }

  // Shared with the tasks in flight, which may outlive a call.
  struct State {
    // Guards the maps and next_rid. The task takes it too, after its transfer.
    std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<PendingRequest>> requests;
    struct Body {
      std::string bytes;
      std::chrono::steady_clock::time_point kept;
    };
    std::map<std::uint64_t, Body> bodies;
    // Requests and bodies draw from this one counter, so an id never names both: a first fetch
    // gets 1, and its body gets 2 if no other id was given out meanwhile.
    std::uint64_t next_rid = 1;
    Clock clock;
    std::size_t open() const { return requests.size() + bodies.size(); }
    // Requests that no page came to send and bodies that no page came to read
    // (a page that went away, or one that never meant to) are dropped; a
    // request on its way stays until its exchange ends.
    void drop_unclaimed() {
      // The caller must hold the mutex. No timer runs this: fetch, fetch_send and fetch_read_body
      // do it first, so an old entry stays until one of them is called. An entry exactly two
      // minutes old is still kept.
      const auto now = clock();
      std::erase_if(requests, [&](const auto& entry) {
        return !entry.second->sent && now - entry.second->kept > kUnclaimedLife;
      });
      std::erase_if(bodies,
                    [&](const auto& entry) { return now - entry.second.kept > kUnclaimedLife; });
    }
  };

  void fetch(CommandCall& call) {
    auto request = request_from(call, scope_);
    if (!request) return call.resolver.reject(request.error());
    std::lock_guard lock(state_->mutex);
    // Cleared out before counting, so that abandoned entries do not use up the limit.
    state_->drop_unclaimed();
    if (state_->open() >= kMaxOpenResources) {
      return call.resolver.reject(std::string("too many open requests"));
    }
    auto pending = std::make_shared<PendingRequest>();
    pending->request = std::move(*request);
    pending->kept = state_->clock();
    const auto rid = state_->next_rid++;
    state_->requests[rid] = std::move(pending);
    call.resolver.resolve(std::to_string(rid));
  }

  void send(std::uint64_t rid, CommandCall& call) {
    // Taken out of the call because the answer comes later from the task, when the call itself is
    // gone.
    Resolver resolver = std::move(call.resolver);
    std::shared_ptr<PendingRequest> pending;
    {
      std::lock_guard lock(state_->mutex);
      state_->drop_unclaimed();
      const auto it = state_->requests.find(rid);
      if (it == state_->requests.end() || it->second->sent) {
        return resolver.reject("no request with the resource id " + std::to_string(rid));
      }
      pending = it->second;
      // Set under the same lock as the look-up, so of two sends with one id only the first goes
      // out. From here on drop_unclaimed leaves the request alone.
      pending->sent = true;
    }
    if (!app_) return resolver.reject(std::string("the application is not running"));
    auto& runtime = app_->runtime();
    // All that the coroutine needs is passed as parameters, which are stored in its frame.
    // Captures would live in the lambda object, which is gone once this statement ends, while the
    // coroutine may still be waiting.
    runtime.spawn([](Runtime& rt, std::shared_ptr<State> state, std::uint64_t id,
                     std::shared_ptr<PendingRequest> request, config::UrlScope scope,
                     std::filesystem::path cookies, Resolver answer) -> asio::awaitable<void> {
      // Capturing by reference is fine here, because the coroutine's frame holds these objects and
      // stays suspended until the blocking call returns.
      auto response = co_await rt.run_blocking(
          [&] { return perform_request(request->request, scope, cookies, request->cancelled); });
      // Taken only after the wait, and no co_await follows, so the mutex is not held while the
      // coroutine is suspended.
      std::lock_guard lock(state->mutex);
      // Done for failures as well, or the entry would count against the limit for good.
      state->requests.erase(id);
      if (!response) {
        answer.reject(response.error());
        co_return;
      }
      const auto body_rid = state->next_rid++;
      // The two minutes for reading start when the response is complete, not when the request was
      // made.
      state->bodies[body_rid] = {std::move(response->body), state->clock()};
      nlohmann::json headers = nlohmann::json::array();
      // Each header becomes a list of two texts, not a member of an object, so repeated names all
      // reach the page.
      for (const auto& [name, value] : response->headers) headers.push_back({name, value});
      nlohmann::ordered_json result = {{"status", response->status},
                                       {"statusText", response->status_text},
                                       {"url", response->url},
                                       {"headers", headers},
                                       {"rid", body_rid}};
      // Servers may send header bytes that are not UTF-8. By default dump would throw on them;
      // with replace they become U+FFFD.
      answer.resolve(result.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }(runtime, state_, rid, std::move(pending), scope_, cookie_file_, std::move(resolver)));
  }

  config::UrlScope scope_;
  std::filesystem::path cookie_file_;
  std::shared_ptr<App> app_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Only commands that take a "rid" belong here. fetch has none yet and is handled apart.
const CommandRoute<HttpFacility::ResourceCommand> HttpFacility::kResourceCommands[] = {
    {"fetch_send", &HttpFacility::send},
    {"fetch_cancel", &HttpFacility::cancel},
    {"fetch_read_body", &HttpFacility::read_body},
    {"fetch_cancel_body", &HttpFacility::cancel_body},
};

// The id is read before the command is looked up, so a handler in the table gets an id that has
// been parsed, though not one known to exist.
void HttpFacility::handle(std::string_view command, CommandCall call) {
  if (command == "fetch") return fetch(call);
  auto rid = CallArgs(call).resource_id("rid");
  if (!rid) return call.resolver.reject(rid.error());
  if (const auto* run = route_of(kResourceCommands, command)) return (this->**run)(*rid, call);
  call.resolver.reject(unsupported_text(call.name));
}

// Uses the same table as handle, so a new row there is enough for both.
bool HttpFacility::serves(std::string_view command) const {
  return command == "fetch" || route_of(kResourceCommands, command) != nullptr;
}

}  // namespace

std::unique_ptr<Facility> make_http(HttpOptions options) {
  return std::make_unique<HttpFacility>(std::move(options));
}

}  // namespace qp::shell::facilities
