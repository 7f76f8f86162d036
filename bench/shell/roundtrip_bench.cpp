// The page -> native -> page round trip of a command call, for a bare echo
// handler and for the program's dispatcher in the same run, and the time to
// serve the largest embedded asset, natively and as a page fetches it.
#include <brotli/encode.h>

#include <cstdio>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_probe.hpp"
#include "config/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "platform/ports.hpp"
#include "shell/asset_server.hpp"
#include "shell/gtk/gtk_builder.hpp"

namespace {

using nlohmann::json;

// Loads the script below as a module from the same asset table.
constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\">"
    "<script type=\"module\" src=\"/bench/roundtrip.js\"></script></head><body></body></html>";

// Sequential calls: each call leaves the page only when the previous answer
// has arrived there, so the interval between two arrivals on the native side
// is one whole round trip (timed natively: the page's clock has 1 ms steps).
constexpr const char* kScript = R"JS(
const q = window.__QUIBBLEPAD__;
const repeat = async (cmd, args, n) => { for (let i = 0; i < n; i++) await q.invoke(cmd, args); };
if (!location.search) (async () => {
  await repeat('bench_warm', {}, 200);
  for (let round = 0; round < 2; round++) {
    await repeat('bench_echo', { value: 42 }, 501);
    await repeat('hide_panel', {}, 501);
    await repeat('get_memory', {}, 501);
    await repeat('list_apps', {}, 501);
  }
  const start = performance.now();
  for (let i = 0; i < 60; i++) await (await fetch(LARGEST + '?n=' + i)).arrayBuffer();
  const fetchMs = (performance.now() - start) / 60;
  await q.invoke('bench_report', { fetchMs });
})();
)JS";

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& plain) {
  // size goes in as the room available and comes back as the bytes written, to which the buffer is
  // then cut.
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size()) + 64;
  std::vector<std::uint8_t> out(size);
  BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(), plain.data(),
                        &size, out.data());
  out.resize(size);
  return out;
}

void print_row(const char* name, const std::vector<double>& times) {
  using qp::bench::percentile;
  std::printf("  %-24s median %.3f ms  p99 %.3f ms  (n=%zu)\n", name, percentile(times, 50),
              percentile(times, 99), times.size());
}

}  // namespace

int main() {
  // A missing display counts as success, so the benchmark can run on a machine without one.
  if (std::getenv("DISPLAY") == nullptr) {
    std::printf("shell round trip: skipped (no display)\n");
    return 0;
  }
  // The largest file of the real front end, served beside the bench page.
  const auto real = qp::config::generate_context(qp::config::embedded_assets());
  std::string largest;
  std::vector<std::uint8_t> largest_bytes;
  real.assets.for_each([&](std::string_view path, const std::vector<std::uint8_t>& bytes) {
    // The strict comparison keeps the first of several files of equal size.
    if (bytes.size() > largest_bytes.size()) {
      largest = std::string(path);
      largest_bytes = bytes;
    }
  });
  std::vector<double> native_serving;
  for (int i = 0; i < 200; ++i) {
    const double start = qp::bench::monotonic_ms();
    auto served = qp::shell::serve_asset(real, largest);
    // The time is taken before the result is checked, so the check is not part of it.
    native_serving.push_back(qp::bench::monotonic_ms() - start);
    if (!served || served->bytes.size() != largest_bytes.size()) return 1;
  }

  // Deques do not move their elements when they grow at the end, and static storage keeps them
  // until the program exits, so the table's entries may refer to them.
  static std::deque<std::string> paths;
  static std::deque<std::vector<std::uint8_t>> blobs;
  std::vector<qp::config::EmbeddedAsset> entries;
  // The script needs LARGEST, so its definition goes in front; dumping the path as JSON yields a
  // quoted and escaped JavaScript string.
  const std::string script = "const LARGEST = " + json(largest).dump() + ";\n" + kScript;
  for (const auto& [path, text] : std::map<std::string, std::string>{
           {"/index.html", kPage}, {"/bench/roundtrip.js", script}}) {
    paths.push_back(path);
    blobs.push_back(compress({text.begin(), text.end()}));
  }
  paths.push_back(largest);
  // The real asset keeps its own path, so the page fetches it under the name that was timed
  // natively.
  blobs.push_back(compress(largest_bytes));
  for (std::size_t i = 0; i < paths.size(); ++i) entries.push_back({paths[i], blobs[i]});
  auto context = qp::config::generate_context(qp::config::AssetTable(entries));
  context.identifier.clear();

  // Stays null until the page sends bench_report, which is how a run that ended early is
  // recognised below.
  json report;
  // Round trips per command: intervals between consecutive arrivals of it.
  std::map<std::string, std::vector<double>> round_trips;
  std::string previous_name;
  std::vector<double> body_times;
  double previous_at = 0;
  auto builder = qp::shell::gtk::make_builder();
  const qp::AppState state;
  // The handlers below capture this and the other locals by reference, so all of them must outlive
  // run().
  qp::shell::AppHandle app_handle;
  builder->on_setup([&](qp::shell::AppHandle app) { app_handle = app; });
  builder->on_invoke([&](qp::shell::CommandCall& call) {
    const double now = qp::bench::monotonic_ms();
    // An interval counts when the same command came just before, so the switch from one command to
    // the next is left out: 501 calls in a row give 500 intervals, and two rounds give 1000.
    if (call.name == previous_name) round_trips[call.name].push_back(now - previous_at);
    previous_name = call.name;
    previous_at = now;
    // Answered here without the dispatcher, which makes the echo the baseline for the other rows.
    // The warm-up calls have their own name and so stay out of the printed figures.
    if (call.name == "bench_echo" || call.name == "bench_warm") {
      call.resolver.resolve(std::get<json>(call.payload).dump());
      return true;
    }
    if (call.name == "bench_report") {
      report = std::get<json>(call.payload);
      // The page's last call is answered before the exit is requested.
      call.resolver.resolve("null");
      app_handle->request_exit(0);
      return true;
    }
    // Measures how long handle_invoke holds this thread, without the way to and from the page.
    const double body_start = qp::bench::monotonic_ms();
    const bool handled = qp::handle_invoke(qp::platform::system_ports(), state, call);
    if (call.name == "list_apps") body_times.push_back(qp::bench::monotonic_ms() - body_start);
    return handled;
  });
  auto application = builder->build(std::move(context));
  // The tests run in order: the application must exist before it runs, and the report can be
  // judged once the run has ended.
  if (!application || (*application)->run() != 0 || report.is_null()) {
    std::printf("shell round trip: the bench page did not report\n");
    return 1;
  }
  std::printf("command round trip, page -> native -> page, sequential calls:\n");
  print_row("bare echo handler", round_trips["bench_echo"]);
  print_row("dispatcher: hide_panel", round_trips["hide_panel"]);
  print_row("dispatcher: get_memory", round_trips["get_memory"]);
  print_row("dispatcher: list_apps", round_trips["list_apps"]);
  // This time is contained in the list_apps round trip above, so the gap between the two rows is
  // mostly transport.
  print_row("list_apps body (native)", body_times);
  std::printf("serving the largest asset, %s (%zu bytes):\n", largest.c_str(),
              largest_bytes.size());
  print_row("serve_asset (native)", native_serving);
  // A mean, because the page timed all 60 fetches as one span: its 1 ms clock is too coarse for
  // single ones. Each fetch had its own "?n=" value, so no two asked for the same address.
  std::printf("  %-24s mean %.3f ms (60 fetches)\n", "page fetch() over scheme",
              report["fetchMs"].get<double>());
  return 0;
}
