// Command calls and events between real pages and the GTK shell.
#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>
#include <thread>

#include "pages.hpp"
#include "shell/gtk/gobject_util.hpp"
#include "shell/gtk/shell_app.hpp"
#include "shell/invoke_router.hpp"
#include "shell_fixture.hpp"

namespace qp::shell::gtk::testing {
namespace {

using nlohmann::json;

// How a test answers its pages' calls: one row per command name.
using Answer = std::function<void(const RecordedCall&, CommandCall&)>;
using AnswerTable = std::map<std::string, Answer>;

// Ready once the main loop is idle again: the call it is being asked from has
// returned to the loop.
std::shared_future<void> main_loop_idle_again() {
  // The idle source takes over the promise through release(), and its destroy notify deletes it
  // after the callback has run. The caller keeps just the shared future.
  auto promise = std::make_unique<std::promise<void>>();
  auto ready = promise->get_future().share();
  // The main loop cannot start this callback while the handler that asked for it is still running,
  // and idle priority lets more urgent sources that are ready go first.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        static_cast<std::promise<void>*>(data)->set_value();
        return G_SOURCE_REMOVE;
      },
      promise.release(), [](gpointer data) { delete static_cast<std::promise<void>*>(data); });
  return ready;
}

// What a call that is not in the table gets.
enum class Others { Refused, AnsweredWithNull };

// Runs real pages in a shell and keeps what they send back. A test either sets the callbacks of
// `run` itself or leaves that to run_until_report(), and looks at the recorded calls and the
// report after the run has ended.
class PageBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp() also keeps the test body from running.
    if (!have_display()) GTEST_SKIP() << "no display";
  }
  void TearDown() override {
    // Destroying a thread that is still joinable ends the process. TearDown() runs after a failed
    // ASSERT too, so the workers are joined on that path as well.
    for (auto& worker : workers) {
      if (worker.joinable()) worker.join();
    }
  }

  // Runs the pages of `files` until one of them calls "report", whose
  // payload is kept in `report` and which ends the run; the exit code.
  int run_until_report(const std::map<std::string, std::string>& files, AnswerTable answers,
                       Others others = Others::Refused) {
    // The callbacks below refer to this handle and to the parameters, so they are good only while
    // run.run() at the end of this method is executing.
    AppHandle app_handle;
    run.on_setup = [&](AppHandle app) { app_handle = app; };
    run.on_call = [&](const RecordedCall& recorded, CommandCall& call) {
      // Tested before the table, so a row named "report" would have no effect.
      if (recorded.name == "report") {
        report = recorded.payload;
        call.resolver.resolve("null");
        app_handle->request_exit(0);
      } else if (const auto row = answers.find(recorded.name); row != answers.end()) {
        row->second(recorded, call);
      } else if (others == Others::AnsweredWithNull) {
        call.resolver.resolve("null");
      } else {
        // Tells the shell that the program does not know the command; the page's promise is then
        // rejected with the not-found text.
        return false;
      }
      return true;
    };
    return run.run(test_context(files));
  }

  ShellRun run;
  json report;
  std::vector<std::thread> workers;
};

TEST_F(PageBridge, InvokeResolvesWithTheSuccessJsonAndRejectsWithTheRejectionValue) {
  const AnswerTable answers = {
      {"echo",
       [](const RecordedCall& r, CommandCall& call) { call.resolver.resolve(r.payload.dump()); }},
      {"fail", [](const RecordedCall& r, CommandCall& call) { call.resolver.reject(r.payload); }},
      {"echo_from_worker",
       [this](const RecordedCall& r, CommandCall& call) {
         // Answered from another thread once the call has returned unanswered.
         workers.emplace_back([resolver = std::move(call.resolver), payload = r.payload,
                               returned = main_loop_idle_again()]() mutable {
           // Waiting makes sure that the handler has returned before the answer is given. The
           // resolver was moved into this thread, so the end of the call does not settle the
           // promise as it does for "dropped".
           returned.wait();
           resolver.resolve(payload.dump());
         });
       }},
      // Taken but never answered: the resolver goes with the call.
      {"dropped", [](const RecordedCall&, CommandCall&) {}},
  };
  // Each step stores its outcome in `out`, and the word 'resolved' marks a promise that should
  // have been rejected. The BigInt 1n cannot be turned into JSON, so that call fails inside the
  // page. Promise.all gives its results in the order of the calls, whatever order the answers come
  // in, so `many` can be compared as a list.
  const auto script = panel_only(R"JS(
    const out = { global: typeof q, frozen: Object.isFrozen(q) && Object.isFrozen(q.events) };
    try { await q.invoke('dropped', {}); out.dropped = 'resolved'; } catch (e) { out.dropped = e; }
    out.echo = await q.invoke('echo', { a: 1, text: 'é ✓ "quoted"', list: [1, null, true] });
    out.noArgs = await q.invoke('echo');
    try { await q.invoke('fail', { kind: 'command', message: 'no' }); out.failed = 'resolved'; }
    catch (e) { out.failed = e; }
    try { await q.invoke('unknown_name', {}); out.unknown = 'resolved'; }
    catch (e) { out.unknown = e; }
    try { await q.invoke('echo', { big: 1n }); out.unserialisable = 'resolved'; }
    catch (e) { out.unserialisable = typeof e; }
    out.later = await q.invoke('echo_from_worker', { n: 7 });
    const many = await Promise.all([1, 2, 3, 4, 5].map((n) => q.invoke('echo', { n })));
    out.many = many.map((m) => m.n);
    await q.invoke('report', out);
  )JS");
  ASSERT_EQ(run_until_report(page_with_script(script), answers), 0) << run.calls.size();

  EXPECT_FALSE(report.contains("crashed")) << report.dump();
  EXPECT_EQ(report["global"], "object");
  EXPECT_EQ(report["frozen"], true);
  EXPECT_EQ(report["echo"],
            (json{{"a", 1}, {"text", "é ✓ \"quoted\""}, {"list", {1, nullptr, true}}}));
  // The page passed no arguments, and the program saw an empty object.
  EXPECT_EQ(report["noArgs"], json::object());
  EXPECT_EQ(report["failed"], (json{{"kind", "command"}, {"message", "no"}}));
  EXPECT_EQ(report["unknown"], not_found_text("unknown_name"));
  EXPECT_EQ(report["unserialisable"], "string");
  EXPECT_EQ(report["later"], (json{{"n", 7}}));
  // A call the program dropped unanswered settles instead of hanging the page.
  EXPECT_EQ(report["dropped"], "the shell gave no answer");
  EXPECT_EQ(report["many"], (json{1, 2, 3, 4, 5}));
  // The BigInt call never left the page.
  for (const auto& call : run.named("echo")) {
    // The payload check shows that the BigInt call was not sent in some reduced form either.
    EXPECT_EQ(call.window, "panel");
    EXPECT_FALSE(call.payload.contains("big"));
  }
}

// Large answers (20 KB), one after another as a page asks for them: each is
// made in the context WebKit delivered its message in (values made in a
// context of the shell's own crashed the shell within a few thousand).
TEST_F(PageBridge, ThousandsOfAnswersInARowAllArrive) {
  constexpr int kCalls = 6000;
  // The watchdog only ends a hung run: on a loaded machine the 6000 round trips
  // alone can take longer than the usual limit.
  run.timeout_seconds = 600;
  // Not only Latin-1: such answers are held as 16-bit strings.
  constexpr int kChunks = 2000;
  std::string filler;
  // Each chunk is 10 characters but 13 bytes in UTF-8, as "Ü" takes two and "✓" three. The filler
  // is therefore 20000 characters and 26000 bytes long.
  for (int i = 0; i < kChunks; ++i) filler += "Überall ✓ ";
  const AnswerTable answers = {
      {"big",
       [&](const RecordedCall& r, CommandCall& call) {
         call.resolver.resolve(json{{"n", r.payload["n"]}, {"filler", filler}}.dump());
       }},
  };
  // The count is written into the script so that page and test agree on it. Each call waits for
  // the answer before it, so the answers are made one at a time.
  const auto script = panel_only("const CALLS = " + std::to_string(kCalls) + ";" + R"JS(
    let sum = 0, length = 0;
    for (let n = 0; n < CALLS; n++) {
      const answer = await q.invoke('big', { n });
      sum += answer.n;
      length = answer.filler.length;
    }
    await q.invoke('report', { sum, length });
  )JS");
  ASSERT_EQ(run_until_report(page_with_script(script), answers), 0);
  // The sum of 0 to 5999 is 6000 * 5999 / 2 = 17997000; a wrong number in one answer would change
  // it.
  EXPECT_EQ(report["sum"], kCalls * (kCalls - 1) / 2);
  EXPECT_EQ(report["length"], kChunks * 10);  // characters, not bytes
}

TEST_F(PageBridge, MessagesWithoutTheKeyOrWellFormedBodyNeverReachTheProgram) {
  // Posts straight to the message handler, past q.invoke(), which would add the key and build a
  // proper body. The fixed bodies include one that names "report" with a wrong key: if it got
  // through, it would end the run early. The generated strings come from a fixed seed, so they are
  // the same in each run; they can hold any 16-bit unit, lone surrogates included, and every third
  // one is wrapped to look like a call.
  const auto script = panel_only(R"JS(
    const raw = window.webkit.messageHandlers.quibblepad;
    const answers = [];
    const send = async (v) => {
      try { answers.push(String(await raw.postMessage(v))); }
      catch (e) { answers.push('threw'); }
    };
    const fixed = [
      JSON.stringify({ key: 'f'.repeat(32), cmd: 'echo', args: {} }),
      JSON.stringify({ cmd: 'echo', args: {} }),
      JSON.stringify({ key: null, cmd: 'echo' }),
      JSON.stringify({ key: 'x', cmd: 'report', args: {} }),
      '{"key":', 'null', '', '[]', '"echo"',
      42, null, true, [1, 2], { key: 'k', cmd: 'echo' },
      'x'.repeat(1 << 20),
      '['.repeat(100000),
      '{"a":' + '['.repeat(5000) + ']'.repeat(5000) + '}',
    ];
    for (const body of fixed) await send(body);
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
    for (let i = 0; i < 300; i++) {
      let s = '';
      const n = next() % 64;
      for (let j = 0; j < n; j++) s += String.fromCharCode(next() % 0x10000);
      await send(i % 3 === 0 ? '{"key":"' + s + '","cmd":"echo"}' : s);
    }
    const refused = answers.filter((a) => a.startsWith('j')).length;
    await q.invoke('report', { total: answers.length, refused, sample: answers.slice(0, 4) });
  )JS");
  ASSERT_EQ(run_until_report(page_with_script(script), {}), 0);

  ASSERT_FALSE(report.contains("crashed")) << report.dump();
  // Every message was answered with a refusal; none reached the handler.
  EXPECT_EQ(report["total"], 317);
  // 17 fixed bodies and 300 generated ones. A message that made the handler throw is stored as
  // 'threw', which does not start with "j" and would be missing from this count.
  EXPECT_EQ(report["refused"], 317) << report.dump();
  // The one call is the page's own report, sent through q.invoke() with the right key.
  ASSERT_EQ(run.calls.size(), 1u);
  EXPECT_EQ(run.calls[0].name, "report");
}

TEST_F(PageBridge, ACallOfAMebibyteArrivesAndOneByteMoreIsRefusedToThePage) {
  const AnswerTable answers = {
      {"big",
       [](const RecordedCall& r, CommandCall& call) {
         // The bare number is valid JSON, so the page receives it as a number.
         call.resolver.resolve(std::to_string(r.payload["pad"].get<std::string>().size()));
       }},
  };
  // The body the page script posts: {"key":<32 digits>,"cmd":"big","args":{"pad":...}}.
  const auto script = panel_only(R"JS(
    const limit = 1024 * 1024;
    const overhead = JSON.stringify({ key: '0'.repeat(32), cmd: 'big', args: { pad: '' } }).length;
    const out = {};
    out.atLimit = await q.invoke('big', { pad: 'p'.repeat(limit - overhead) });
    try { await q.invoke('big', { pad: 'p'.repeat(limit - overhead + 1) }); out.over = 'resolved'; }
    catch (e) { out.over = e; }
    await q.invoke('report', out);
  )JS");
  ASSERT_EQ(run_until_report(page_with_script(script), answers), 0);
  ASSERT_FALSE(report.contains("crashed")) << report.dump();
  // Without the padding the body takes 72 bytes: 8 before the key, 32 for the key, 29 up to the
  // padding and 3 to close. The padding is ASCII, so characters and bytes are the same number.
  EXPECT_EQ(report["atLimit"], 1024 * 1024 - 72);  // the whole body is a mebibyte
  // The page sees the parser's own reason behind a prefix, as an ordinary rejection.
  EXPECT_EQ(report["over"], "call refused: message too large");
  // The program saw the call at the limit and not the larger one.
  EXPECT_EQ(run.named("big").size(), 1u);
}

TEST_F(PageBridge, APageThatIsNotTheProgramsOwnIsRefusedEvenWithTheKey) {
  std::string title;
  AppHandle app_handle;
  run.on_setup = [&](AppHandle app) {
    app_handle = app;
    // The cast gives access to invoke_key(). The foreign page then sends a correct key and a
    // well-formed body, so its origin is what is left to refuse it for.
    auto* shell = dynamic_cast<ShellApp*>(app.get());
    // An ASSERT in here returns from this callback alone, not from the test.
    ASSERT_NE(shell, nullptr);
    auto welcome = app->find_window("welcome");
    WebKitWebView* view = web_view_of(*welcome);
    // The page puts what it learned into its title, which the test can watch from outside without
    // the bridge. The part after the bar tells whether the shell's object exists in this page.
    const std::string html =
        "<!doctype html><html><body><script>"
        "const global = typeof window.__QUIBBLEPAD__;"
        "window.webkit.messageHandlers.quibblepad.postMessage(JSON.stringify({key: '" +
        shell->invoke_key() +
        "', cmd: 'echo', args: {}})).then((r) => { document.title = 'answer:' + r + '|' + global; "
        "},"
        " (e) => { document.title = 'error:' + e; });"
        "</script></body></html>";
    // The shell keeps its pages from navigating away; this test puts a
    // foreign page there anyway, to show that the bridge refuses it too.
    const guint decide = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
    // The search goes by signal alone and yields the first handler connected to "decide-policy".
    // Handler ids are never zero, so 0 means that none was found.
    const gulong guard =
        g_signal_handler_find(view, G_SIGNAL_MATCH_ID, decide, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(guard, 0u);
    g_signal_handler_disconnect(view, guard);
    // The last argument becomes the address of the page, and with it the foreign origin.
    webkit_web_view_load_html(view, html.c_str(), "http://foreign.test/");
    // The callback is a plain function with one data pointer, so both targets travel in a pair.
    // The pair is static to stay valid after this setup callback returns, and what it points to
    // lives until the test ends.
    static std::pair<std::string*, AppHandle*> sink;
    sink = {&title, &app_handle};
    connect(
        view, "notify::title",
        +[](WebKitWebView* v, GParamSpec*, gpointer out) {
          const char* t = webkit_web_view_get_title(v);
          if (t == nullptr) return;
          const std::string text = t;
          // The title can also change for other reasons, such as the page that was there before;
          // only the two prefixes of the script above end the run.
          if (!text.starts_with("answer:") && !text.starts_with("error:")) return;
          auto* pair = static_cast<std::pair<std::string*, AppHandle*>*>(out);
          *pair->first = text;
          (*pair->second)->request_exit(0);
        },
        &sink);
  };
  run.on_call = [&](const RecordedCall&, CommandCall& call) {
    call.resolver.resolve("null");
    return true;
  };
  ASSERT_EQ(run.run(test_context(page_with_script("// nothing"))), 0);
  // The post itself succeeds and its answer carries the refusal: "j" and the reason as a JSON
  // string. "undefined" shows that the shell's object was not put into the foreign page.
  EXPECT_EQ(title, "answer:j" + json(std::string(kForeignOriginText)).dump() + "|undefined");
  EXPECT_TRUE(run.named("echo").empty());
}

TEST_F(PageBridge, EmitToReachesOnlyTheTargetPageAndEmitReachesEveryPage) {
  int ready = 0;
  std::vector<json> got;
  std::vector<std::string> ready_windows;
  AppHandle app_handle;
  run.on_setup = [&](AppHandle app) { app_handle = app; };
  run.on_call = [&](const RecordedCall& recorded, CommandCall& call) {
    call.resolver.resolve("null");
    if (recorded.name == "ready") {
      // Pairs the window the shell names as the sender with the label the page reads from its own
      // address, so a mix-up of the two shows in the comparison below.
      ready_windows.push_back(recorded.window + "=" + recorded.payload["label"].get<std::string>());
      // A page calls "ready" after adding its listeners, so with three of these in, no event can
      // be sent before a page listens for it.
      if (++ready == 3) {
        // From a worker thread: the shell carries the events to the main thread in order.
        workers.emplace_back([app = app_handle] {
          (void)app->emit_to("welcome", "ping", json{{"n", 1}});
          (void)app->emit_to("nobody", "ping", json{{"n", 2}});
          (void)app->emit("gone", nullptr);
          (void)app->emit("pong", json{{"n", 3}});
        });
      }
    } else if (recorded.name == "got") {
      got.push_back(recorded.payload);
      // "pong" is sent last. Once the three pages have reported it, a "ping" or "gone" that went
      // astray would have been reported before it.
      if (std::ranges::count_if(got, [](const json& g) { return g["event"] == "pong"; }) == 3) {
        app_handle->request_exit(0);
      }
    } else {
      return false;
    }
    return true;
  };
  // The panel's address has no window parameter, which is why the label falls back to 'panel'. The
  // listener for "gone" is removed before the page says it is ready, so that event must find
  // nobody.
  const auto script = R"JS(
    const q = window.__QUIBBLEPAD__;
    const label = new URLSearchParams(location.search).get('window') || 'panel';
    q.events.on('ping', (p) => q.invoke('got', { label, event: 'ping', p }));
    q.events.on('pong', (p) => q.invoke('got', { label, event: 'pong', p }));
    q.events.on('pong', () => { throw new Error('a failing listener does not stop the others'); });
    const off = q.events.on('gone', () => q.invoke('got', { label, event: 'gone' }));
    off();
    q.invoke('ready', { label });
  )JS";
  ASSERT_EQ(run.run(test_context(page_with_script(script))), 0);

  // The pages load in no fixed order.
  std::ranges::sort(ready_windows);
  EXPECT_EQ(ready_windows,
            (std::vector<std::string>{"panel=panel", "settings=settings", "welcome=welcome"}));
  std::vector<std::string> pings;
  std::vector<std::string> pongs;
  for (const auto& g : got) {
    // A page reports "gone" only if its listener was still called after off().
    ASSERT_NE(g["event"], "gone") << g.dump();
    if (g["event"] == "ping") {
      pings.push_back(g["label"]);
      EXPECT_EQ(g["p"], (json{{"n", 1}}));
    } else {
      pongs.push_back(g["label"]);
      EXPECT_EQ(g["p"], (json{{"n", 3}}));
    }
  }
  // The three pages may report in any order. The pings need no sorting, as just one is expected.
  std::ranges::sort(pongs);
  EXPECT_EQ(pings, std::vector<std::string>{"welcome"});
  EXPECT_EQ(pongs, (std::vector<std::string>{"panel", "settings", "welcome"}));
}

TEST_F(PageBridge, ThePagesAreServedWithTheirMediaTypesAndTheSecurityHeader) {
  // The first request asks for a route that does not exist and looks for the id="inline" mark of
  // index.html in what comes back. eval() throws when the page's policy forbids it, so the catch
  // records that the policy is in force and not merely sent.
  auto files = page_with_script(panel_only(R"JS(
    const missing = await fetch('/no/such/route');
    const page = await fetch('/index.html?window=welcome');
    const script = await fetch('/assets/test.js');
    const data = await fetch('/assets/data.json');
    let evalBlocked = false;
    try { eval('1'); } catch (e) { evalBlocked = true; }
    await q.invoke('report', {
      missingIsPage: (await missing.text()).includes('id="inline"'),
      pageType: page.headers.get('content-type'),
      csp: page.headers.get('content-security-policy'),
      scriptType: script.headers.get('content-type'),
      scriptCsp: script.headers.get('content-security-policy'),
      data: await data.json(),
      dataType: data.headers.get('content-type'),
      evalBlocked,
    });
  )JS"));
  // Takes the place of the index page made by the helper. The inline script must be blocked, while
  // the module loaded from a file must run, as it is what sends the report.
  files["/index.html"] =
      "<!doctype html><html><head><meta charset=\"utf-8\">"
      "<script id=\"inline\">window.__QUIBBLEPAD__.invoke('inline');</script>"
      "<script type=\"module\" src=\"/assets/test.js\"></script></head><body></body></html>";
  files["/assets/data.json"] = R"({"ok":[1,2]})";
  // Read from a context built from the same files as the one that is run, so the header can be
  // compared with it word for word.
  const std::string policy = test_context(files).content_security_policy;
  // Any other call is answered and recorded, so an inline script that did run would show up by
  // name below.
  ASSERT_EQ(run_until_report(files, {}, Others::AnsweredWithNull), 0);

  EXPECT_TRUE(run.named("inline").empty()) << "the policy header must block inline scripts";
  const auto& page = report;
  EXPECT_EQ(page["missingIsPage"], true);
  EXPECT_EQ(page["pageType"], "text/html");
  EXPECT_EQ(page["csp"], policy);
  EXPECT_EQ(page["scriptType"], "text/javascript");
  // get() gives null for a header that is absent: the policy goes out with the page and not with
  // its script.
  EXPECT_EQ(page["scriptCsp"], nullptr);
  EXPECT_EQ(page["data"], (json{{"ok", {1, 2}}}));
  EXPECT_EQ(page["dataType"], "application/json");
  EXPECT_EQ(page["evalBlocked"], true);
}

TEST_F(PageBridge, LinksAndFormsDoNotTakeAPageAwayFromTheProgramsOwnPages) {
  // Tries a link, a form, a popup and a change of location from a timer, then a jump inside the
  // page, which has to keep working. The wait of 800 ms gives a navigation time to happen before
  // the page says where it is.
  const auto script = panel_only(R"JS(
    const link = document.createElement('a');
    link.href = 'http://foreign.test/away';
    document.body.appendChild(link);
    link.click();
    const form = document.createElement('form');
    form.action = 'https://foreign.test/post';
    form.method = 'post';
    document.body.appendChild(form);
    form.submit();
    const opened = window.open('https://foreign.test/popup');
    setTimeout(() => { location.href = 'https://foreign.test/script'; }, 0);
    const inside = document.createElement('a');
    inside.href = '#inside';
    document.body.appendChild(inside);
    inside.click();
    await new Promise((resolve) => setTimeout(resolve, 800));
    await q.invoke('report', { href: location.href, opened: opened === null });
  )JS");
  ASSERT_EQ(run_until_report(page_with_script(script), {}, Others::AnsweredWithNull), 0);
  // The fragment shows that the inner link was followed, and the rest of the address that none of
  // the foreign ones was.
  EXPECT_EQ(report["href"], "quibblepad://localhost/index.html#inside");
  // window.open() gives null when no window was opened.
  EXPECT_EQ(report["opened"], true);
}

}  // namespace
}  // namespace qp::shell::gtk::testing
