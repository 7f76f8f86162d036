// Prints how long answering one page request takes for each embedded file
// (lookup, Brotli decompression, media type, header), largest first.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/asset_server.hpp"

namespace {

struct Figure {
  std::string path;
  std::size_t bytes = 0;
  double median_us = 0;
  double p99_us = 0;
  double min_us = 0;
};

// Serves the same path over and over, timing each call by itself. The clock stops before the size
// is read and before the answer is freed, so neither is in the figures. A path that is not served
// reports 0 bytes.
Figure measure(const qp::config::AppContext& context, const std::string& path, int rounds) {
  std::vector<double> samples;
  std::size_t bytes = 0;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto served = qp::shell::serve_asset(context, path);
    const auto end = std::chrono::steady_clock::now();
    bytes = served ? served->bytes.size() : 0;
    samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::ranges::sort(samples);
  // Picks by rank from the sorted samples, rounding down: with 200 rounds, 0.5 gives index 99 and
  // 0.99 gives index 197, so the two slowest calls lie above the p99. It needs at least one
  // sample.
  const auto at = [&](double q) {
    return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))];
  };
  return {path, bytes, at(0.5), at(0.99), samples.front()};
}

}  // namespace

int main() {
  const auto context = qp::config::generate_context(qp::config::embedded_assets());
  std::vector<std::pair<std::string, std::size_t>> files;
  context.assets.for_each([&](std::string_view path, const std::vector<std::uint8_t>& bytes) {
    files.emplace_back(std::string(path), bytes.size());
  });
  // Orders by the size for_each hands over, while the bytes column shows the size that was served.
  std::ranges::sort(files, [](const auto& a, const auto& b) { return a.second > b.second; });
  std::printf("%-44s %10s %12s %12s %12s\n", "path", "bytes", "median us", "p99 us", "min us");
  for (const auto& [path, size] : files) {
    const auto f = measure(context, path, 200);
    std::printf("%-44s %10zu %12.1f %12.1f %12.1f\n", f.path.c_str(), f.bytes, f.median_us,
                f.p99_us, f.min_us);
  }
  const auto fallback = measure(context, "/settings", 200);
  std::printf("%-44s %10zu %12.1f %12.1f %12.1f\n", "/settings (falls back to the page)",
              fallback.bytes, fallback.median_us, fallback.p99_us, fallback.min_us);
  return 0;
}
