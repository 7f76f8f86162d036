/*
 * Runs the HTTP module against a real server on the loopback address and checks both the answers
 * and what reached the server. A request takes up to three calls: fetch checks it and returns an
 * id, fetch_send sends it and returns the status with an id for the body, and fetch_read_body
 * hands the body over as base64. The fixture allows only addresses under /ok/ and gives the module
 * a clock that the tests move, so expiry needs no real waiting. The last tests cover the
 * compiled-in scope and the base64 functions.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "shell/double/fake_app.hpp"
#include "shell/double/recording_resolver.hpp"
#include "shell/facilities/base64.hpp"
#include "shell/facilities/facilities.hpp"
#include "support/fifo_watchdog.hpp"
#include "temp_dir.hpp"

namespace qp::shell::facilities {
namespace {

using fake::FakeApp;
using fake::make_call;
using fake::RecordingResolver;
using nlohmann::json;
using namespace std::chrono_literals;

// A loopback server that records every request it gets.
class LoopbackServer {
 public:
  // Registers the routes before the server listens. Each handler notes its request first, so
  // paths() shows a request even while its answer is still held back.
  LoopbackServer() {
    server_.Post("/ok/echo", [this](const httplib::Request& request, httplib::Response& response) {
      note(request);
      response.status = 201;
      response.set_header("x-echo-method", request.method);
      response.set_header("x-echo-type", request.get_header_value("content-type"));
      // Gives the client a cookie to store; the cookie tests look for it in the file and in the
      // next request.
      response.set_header("Set-Cookie", "sid=abc123; Path=/");
      response.set_content(request.body, "application/octet-stream");
    });
    server_.Get("/ok/redirect-in",
                [this](const httplib::Request& request, httplib::Response& response) {
                  note(request);
                  // Leads to another path under /ok/, which the fixture's scope allows.
                  response.set_redirect("/ok/landed");
                });
    server_.Get("/ok/redirect-out",
                [this](const httplib::Request& request, httplib::Response& response) {
                  note(request);
                  // Leads out of /ok/ on the same server, so only the path decides that the
                  // redirect is refused.
                  response.set_redirect("/outside");
                });
    server_.Get("/ok/landed", [this](const httplib::Request& request, httplib::Response& response) {
      note(request);
      response.set_content("landed", "text/plain");
    });
    server_.Get("/ok/missing",
                [this](const httplib::Request& request, httplib::Response& response) {
                  note(request);
                  response.status = 404;
                  response.set_content(R"({"error":"nope"})", "application/json");
                });
    // "/ok/slow": answered only once the server is let go, when it stops.
    server_.Get("/ok/slow", [this](const httplib::Request& request, httplib::Response& response) {
      note(request);
      // Taken only after note() has returned and released the same mutex; std::mutex cannot be
      // locked twice by one thread. The wait gives the mutex up again, so paths() still works
      // while this handler is held.
      std::unique_lock lock(mutex_);
      let_go_.wait(lock, [this] { return stopping_; });
      response.set_content("late", "text/plain");
    });
    // "/ok/sized?bytes=N": a body of N bytes.
    server_.Get("/ok/sized", [this](const httplib::Request& request, httplib::Response& response) {
      note(request);
      response.set_content(std::string(std::stoul(request.get_param_value("bytes")), 'b'),
                           "application/octet-stream");
    });
    server_.Get("/outside", [this](const httplib::Request& request, httplib::Response& response) {
      note(request);
      response.set_content("should never be reached", "text/plain");
    });
    // Lets the system pick a free port, so test runs side by side do not collide.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // Listening blocks until stop(), hence the thread of its own.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the accept loop runs would leave it running for good.
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  // The order matters. The flag is set and the held handlers are woken before the server is
  // stopped and its thread joined; a handler still waiting in /ok/slow would otherwise keep the
  // join from finishing.
  ~LoopbackServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    let_go_.notify_all();
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Returns a copy made under the lock, as handler threads may add to the list at the same time.
  std::vector<std::string> paths() const {
    std::lock_guard lock(mutex_);
    return paths_;
  }
  std::string last_body() const {
    std::lock_guard lock(mutex_);
    return last_body_;
  }
  // The map compares names exactly, so the name has to be spelled as the client sent it. A header
  // that was not sent gives an empty string.
  std::string last_header(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto it = last_headers_.find(name);
    return it == last_headers_.end() ? std::string() : it->second;
  }

 private:
  // Adds to the list of paths but replaces the body and headers, so those two describe the latest
  // request only. If a header name is repeated, the last value stays.
  void note(const httplib::Request& request) {
    std::lock_guard lock(mutex_);
    paths_.push_back(request.method + " " + request.path);
    last_body_ = request.body;
    last_headers_.clear();
    for (const auto& [name, value] : request.headers) last_headers_[name] = value;
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  // Guards stopping_, paths_, last_body_ and last_headers_, which the handler threads share with
  // the test's thread. Mutable so that the const getters can lock it.
  mutable std::mutex mutex_;
  std::condition_variable let_go_;
  bool stopping_ = false;
  std::vector<std::string> paths_;
  std::string last_body_;
  std::map<std::string, std::string> last_headers_;
};

// A steady clock that stands still until a test moves it.
class ManualClock {
 public:
  std::chrono::steady_clock::time_point now() const {
    return std::chrono::steady_clock::time_point(elapsed_.load());
  }
  // Loads and stores in two steps, so only one thread may move the clock; other threads may read
  // it meanwhile.
  void advance(std::chrono::steady_clock::duration by) { elapsed_.store(elapsed_.load() + by); }

 private:
  std::atomic<std::chrono::steady_clock::duration> elapsed_{std::chrono::hours(1)};
};

// Joins the server, the clock and a temporary cookie folder to one HTTP module. call() sends a
// single command, send() chains fetch and fetch_send, and body_of() collects the body of a sent
// request.
struct HttpFixture : ::testing::Test {
  void SetUp() override {
    // The first list of the scope holds the one allowed pattern, and the second is empty. The
    // module reads the time through the lambda, so the fixture's clock has to outlive it.
    http =
        make_http(HttpOptions{config::UrlScope{{server.base() + "/ok/*"}, {}},
                              dir.path() / "cache" / ".cookies", [this] { return clock.now(); }});
    http->attach(app);
  }
  // Runs before the members are destroyed, while the server, clock and folder still exist.
  void TearDown() override { app->shutdown_runtime(); }

  RecordingResolver call(const std::string& command, json args,
                         std::chrono::milliseconds wait = 1min) {
    RecordingResolver answer;
    http->handle(command,
                 make_call(app, "welcome", "plugin:http|" + command, std::move(args), answer));
    // Waits, because an answer may come after handle has returned. The default minute is only an
    // upper bound.
    EXPECT_TRUE(answer.wait_for_answer(wait)) << command;
    return answer;
  }
  // fetch + fetch_send; the send's answer.
  RecordingResolver send(json config, std::chrono::milliseconds wait = 1min) {
    auto made = call("fetch", {{"clientConfig", std::move(config)}});
    // A refused fetch is returned as it is, so a caller sees its rejection in place of the send's
    // answer.
    if (!made.ok()) return made;
    // The longer wait applies to the send alone, since fetch does not transfer a body.
    return call("fetch_send", {{"rid", made.json()}}, wait);
  }
  std::string body_of(const RecordingResolver& sent) {
    auto body = call("fetch_read_body", {{"rid", sent.json()["rid"]}});
    EXPECT_TRUE(body.ok()) << body.text();
    // Invalid base64 turns into a marker text, which then fails the caller's comparison visibly.
    return base64_decode(body.json()["data"].get<std::string>()).value_or("<not base64>");
  }

  // Declared first and so destroyed last: members go in reverse order, which ends the module and
  // the application before the server they talk to.
  LoopbackServer server;
  ManualClock clock;
  test::TempDir dir;
  std::shared_ptr<FakeApp> app = FakeApp::create();
  std::unique_ptr<Facility> http;
};

TEST_F(HttpFixture, PostsAndReadsTheResponse) {
  const std::string payload = R"({"event":"promo_view","properties":{"a":1}})";
  const auto sent =
      send({{"method", "POST"},
            {"url", server.base() + "/ok/echo"},
            {"headers", json::array({json::array({"content-type", "application/json"})})},
            {"data", base64_encode(payload)}});
  ASSERT_TRUE(sent.ok()) << sent.text();
  EXPECT_EQ(sent.json()["status"], 201);
  EXPECT_EQ(sent.json()["statusText"], "Created");
  EXPECT_EQ(sent.json()["url"], server.base() + "/ok/echo");
  bool saw_method = false;
  // A copy that lives through the loop. Headers arrive as a list of name and value pairs, so the
  // wanted one has to be searched for.
  const json answer = sent.json();
  for (const auto& header : answer["headers"]) {
    if (header[0] == "x-echo-method") saw_method = header[1] == "POST";
  }
  EXPECT_TRUE(saw_method) << answer["headers"].dump();
  EXPECT_EQ(body_of(sent), payload);
  EXPECT_EQ(server.last_body(), payload);
  EXPECT_EQ(server.last_header("content-type"), "application/json");
  // The client names itself with the project's version.
  EXPECT_EQ(server.last_header("User-Agent"), "Quibblepad/" QP_PROJECT_VERSION);

  // The server's cookie is kept in the cookie file of the cache folder.
  http.reset();  // handles write their cookie jar when they end
  // TearDown calls this once more, so the double has to allow a second shutdown.
  app->shutdown_runtime();
  const auto cookies = test::read_text(dir.path() / "cache" / ".cookies");
  EXPECT_NE(cookies.find("abc123"), std::string::npos) << cookies;
}

// A pipe in place of the cookie file must not block the request: it counts as holding no cookies,
// and a regular file takes its place when the new cookie is saved.
TEST_F(HttpFixture, ANamedPipeInPlaceOfTheCookieFileKeepsNoCookiesAndIsReplaced) {
  const auto cookies = dir.path() / "cache" / ".cookies";
  qp::testing::make_fifo(cookies);
  const auto sent = qp::testing::without_waiting_on(cookies, [&] {
    return send(
        {{"method", "POST"}, {"url", server.base() + "/ok/echo"}, {"data", base64_encode("x")}});
  });
  ASSERT_TRUE(sent.ok()) << sent.text();
  EXPECT_EQ(sent.json()["status"], 201);
  // Read without ending the module first, so the file has to be in place by the time the send has
  // been answered.
  ASSERT_TRUE(std::filesystem::is_regular_file(cookies));
  EXPECT_NE(test::read_text(cookies).find("abc123"), std::string::npos);
  // The cookie kept is sent with the next request.
  ASSERT_TRUE(
      send({{"method", "POST"}, {"url", server.base() + "/ok/echo"}, {"data", base64_encode("x")}})
          .ok());
  // Only the name and value go back to the server; the Path attribute is not part of the Cookie
  // header.
  EXPECT_EQ(server.last_header("Cookie"), "sid=abc123");
}

TEST_F(HttpFixture, RefusedUrlsNeverReachTheServer) {
  const std::string b = server.base();
  // Covers dot segments written plainly and percent-encoded, an encoded slash, and the permitted
  // address placed before an @, where it is user information and not the host. Another host name
  // for the same machine, another scheme and other letter case must fail to match as well.
  for (const std::string& url :
       {b + "/outside", b + "/ok/../outside", b + "/ok/%2e%2e/outside", b + "/ok/..%2Foutside",
        "http://127.0.0.1:" + std::to_string(server.port()) +
            "@127.0.0.1:" + std::to_string(server.port()) + "/outside",
        "http://localhost:" + std::to_string(server.port()) + "/ok/echo",
        "https://127.0.0.1:" + std::to_string(server.port()) + "/ok/landed", b + "/OK/landed"}) {
    // The refusal has to come from fetch itself, before there is an id to send.
    const auto made = call("fetch", {{"clientConfig", {{"method", "GET"}, {"url", url}}}});
    EXPECT_FALSE(made.ok()) << url;
  }
  // Gives a request sent by mistake time to arrive before the list is checked.
  std::this_thread::sleep_for(50ms);
  // The message is built only if the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(server.paths().empty()) << server.paths().front();
}

TEST_F(HttpFixture, FollowsRedirectsOnlyInsideTheScope) {
  const auto inside = send({{"method", "GET"}, {"url", server.base() + "/ok/redirect-in"}});
  ASSERT_TRUE(inside.ok()) << inside.text();
  EXPECT_EQ(inside.json()["status"], 200);
  // The answer reports the address that was finally reached, not the one requested.
  EXPECT_EQ(inside.json()["url"], server.base() + "/ok/landed");
  EXPECT_EQ(body_of(inside), "landed");

  const auto outside = send({{"method", "GET"}, {"url", server.base() + "/ok/redirect-out"}});
  EXPECT_FALSE(outside.ok());
  EXPECT_NE(outside.text().find("redirect refused"), std::string::npos) << outside.text();
  // The refusal alone would not show whether the target had been contacted, so the server's own
  // list is checked.
  for (const auto& path : server.paths()) EXPECT_NE(path, "GET /outside");
}

TEST_F(HttpFixture, ErrorStatusesArriveWithTheirBody) {
  const auto sent = send({{"method", "GET"}, {"url", server.base() + "/ok/missing"}});
  // A 404 is a completed request: the call succeeds and the status is reported inside the answer.
  ASSERT_TRUE(sent.ok()) << sent.text();
  EXPECT_EQ(sent.json()["status"], 404);
  EXPECT_EQ(body_of(sent), R"({"error":"nope"})");
  // Reading the body uses up its id, so a second read finds nothing.
  EXPECT_FALSE(call("fetch_read_body", {{"rid", sent.json()["rid"]}}).ok()) << "read only once";
}

TEST_F(HttpFixture, CancelStopsARequestInFlight) {
  auto made =
      call("fetch", {{"clientConfig", {{"method", "GET"}, {"url", server.base() + "/ok/slow"}}}});
  ASSERT_TRUE(made.ok());
  // Calls handle directly, since call() would wait for an answer that the server holds back. The
  // loop below waits until the request has arrived, so the cancel meets it in flight.
  RecordingResolver sent;
  http->handle("fetch_send", make_call(app, "welcome", "plugin:http|fetch_send",
                                       json{{"rid", made.json()}}, sent));
  while (server.paths().empty()) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(call("fetch_cancel", {{"rid", made.json()}}).ok());
  // Cancelling must settle the pending send too; the server itself would answer only when it
  // stops.
  ASSERT_TRUE(sent.wait_for_answer());
  EXPECT_FALSE(sent.ok());
  EXPECT_EQ(sent.json(), "request cancelled");

  // A request cancelled before it is sent is gone.
  auto unsent = call("fetch", {{"clientConfig", {{"url", server.base() + "/ok/landed"}}}});
  EXPECT_TRUE(call("fetch_cancel", {{"rid", unsent.json()}}).ok());
  // The id was dropped by the cancel, so sending it fails as an unknown one would.
  EXPECT_FALSE(call("fetch_send", {{"rid", unsent.json()}}).ok());
}

TEST_F(HttpFixture, BadRequestsAreRefusedWithAReason) {
  const std::string url = server.base() + "/ok/echo";
  // In order: a line break that would start a second header, a space in a header name, a Host
  // header set by the page, a method that is not allowed, a method containing a space, data that
  // is not base64, and an address that is not a string.
  const std::vector<json> bad = {
      {{"method", "POST"},
       {"url", url},
       {"headers", json::array({json::array({"x-a", "1\r\nx-b: 2"})})}},
      {{"method", "POST"},
       {"url", url},
       {"headers", json::array({json::array({"bad name", "1"})})}},
      {{"method", "POST"}, {"url", url}, {"headers", json::array({json::array({"Host", "evil"})})}},
      {{"method", "CONNECT"}, {"url", url}},
      {{"method", "GE T"}, {"url", url}},
      {{"method", "POST"}, {"url", url}, {"data", "not base64!"}},
      {{"method", "POST"}, {"url", 42}},
  };
  for (const auto& config : bad) {
    const auto made = call("fetch", {{"clientConfig", config}});
    EXPECT_FALSE(made.ok()) << config.dump();
  }
  EXPECT_FALSE(call("fetch", json::object()).ok());
  // No request was made under this id.
  EXPECT_FALSE(call("fetch_send", {{"rid", 4242}}).ok());
  EXPECT_TRUE(server.paths().empty());
}

TEST_F(HttpFixture, ABodyOfSixteenMebibytesArrivesAndOneByteMoreIsRefused) {
  constexpr std::size_t kLimit = 16 * 1024 * 1024;  // written out: a change of the limit shows
  const auto url = [&](std::size_t bytes) {
    return server.base() + "/ok/sized?bytes=" + std::to_string(bytes);
  };
  // A body this large takes seconds under the sanitizers on a busy machine.
  constexpr auto kLargeBodyWait = 120s;
  // Without a method the request is a GET, the only kind this route is registered for. The size is
  // exactly 16,777,216 bytes, which must still be accepted.
  const auto at_limit = send({{"url", url(kLimit)}}, kLargeBodyWait);
  ASSERT_TRUE(at_limit.ok()) << at_limit.text();
  EXPECT_EQ(body_of(at_limit).size(), kLimit);

  // The send itself is rejected, so no part of the oversized body can be read.
  const auto beyond = send({{"url", url(kLimit + 1)}}, kLargeBodyWait);
  EXPECT_FALSE(beyond.ok());
  EXPECT_EQ(beyond.json(), "response body too large");
}

// The count covers unread bodies and unsent requests together. Each entry lapses on its own once
// it is more than two minutes old, which frees its place.
TEST_F(HttpFixture, OpenRequestsAreLimitedAndUnclaimedOnesExpire) {
  const auto fetch = [&] {
    return call("fetch", {{"clientConfig", {{"url", server.base() + "/ok/landed"}}}});
  };
  // One body that is never read, then requests that are never sent: 256 open.
  const auto unread = send({{"url", server.base() + "/ok/landed"}});
  ASSERT_TRUE(unread.ok()) << unread.text();
  // Makes the body one minute older than the requests that follow, so the two can expire
  // separately.
  clock.advance(1min);
  std::vector<json> unsent;
  // 255 requests and the unread body make 256 open entries, so the next fetch is one too many.
  for (int i = 0; i < 255; ++i) {
    const auto made = fetch();
    ASSERT_TRUE(made.ok()) << i << ": " << made.text();
    unsent.push_back(made.json());
  }
  const auto refused = fetch();
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.json(), "too many open requests");

  // Two minutes on, the body has expired; the requests, a minute younger, have not.
  clock.advance(1min + 1ms);
  EXPECT_FALSE(call("fetch_read_body", {{"rid", unread.json()["rid"]}}).ok());
  // Takes the single place that the expired body left, so the fetch after it is refused again.
  EXPECT_TRUE(fetch().ok());
  EXPECT_EQ(fetch().json(), "too many open requests");

  // A minute later the unsent requests have gone too, and cannot be sent any more.
  clock.advance(1min);
  // These requests are now two minutes and one millisecond old. The one made after the body
  // expired is only a minute old and still counts.
  EXPECT_FALSE(call("fetch_send", {{"rid", unsent.front()}}).ok());
  const auto after = fetch();
  ASSERT_TRUE(after.ok()) << after.text();
  EXPECT_TRUE(call("fetch_send", {{"rid", after.json()}}).ok());
  for (const auto& path : server.paths()) EXPECT_EQ(path, "GET /ok/landed");
  // The unread body's request and the last one; the expired requests never reached the server.
  EXPECT_EQ(server.paths().size(), 2u) << "only the two requests that were sent";
}

// Uses the module's default options, and therefore its built-in scope. Only fetch is called, which
// checks the address, so nothing is sent over the network.
TEST(HttpScope, CompiledInScopeRefusesEverythingButTheService) {
  auto app = FakeApp::create();
  auto http = make_http();
  http->attach(app);
  RecordingResolver home;
  http->handle("fetch",
               make_call(app, "settings", "plugin:http|fetch",
                         json{{"clientConfig",
                               {{"url", "https://" + std::string(config::service_host()) + "/"}}}},
                         home));
  EXPECT_FALSE(home.ok());
  RecordingResolver stats;
  http->handle("fetch", make_call(app, "settings", "plugin:http|fetch",
                                  json{{"clientConfig",
                                        {{"method", "POST"},
                                         {"url", "https://" + std::string(config::service_host()) +
                                                     "/ingest/i/v0/e/"}}}},
                                  stats));
  // Same host as the refused address, so it is the path that makes the difference.
  EXPECT_TRUE(stats.ok()) << stats.text();
  // There is no fixture here to do this on the way out.
  app->shutdown_runtime();
}

TEST(Base64, RoundTripsEveryLength) {
  std::string bytes;
  // Tests lengths 0 to 299, which covers each remainder of a division by three and so each amount
  // of padding.
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes);
    // The cast keeps the low eight bits: 7 * 37 = 259 is stored as 3. As 37 is odd, 256 steps run
    // through all byte values, including zero.
    bytes += static_cast<char>(i * 37);
  }
  // Four bytes are one full group of three and one left over, which gives eight characters with
  // two of padding.
  EXPECT_EQ(base64_encode("foob"), "Zm9vYg==");
  // Padding is valid only at the end, and the next case fails because its length is not a multiple
  // of four.
  EXPECT_FALSE(base64_decode("Zm9v=mFy"));
  EXPECT_FALSE(base64_decode("Zm9"));
}

}  // namespace
}  // namespace qp::shell::facilities
