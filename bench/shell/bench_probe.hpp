// What the shell's benchmarks share: a probe that reports when a page's first
// script runs and when it has loaded, the memory of a process tree, and
// order statistics.
#pragma once

#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shell/window.hpp"

namespace qp::bench {

// Calls `on_stage(label, stage)` on the main thread with stage "committed" (the
// document exists; the shell's script runs at its start) and "loaded".
void add_page_probe(
    shell::Window& window,
    std::function<void(const std::string& label, const std::string& stage)> on_stage);

// Runs `body` as an async function in the window's page and calls `done` on
// the main thread with whether it resolved (true) or failed.
void run_in_page(shell::Window& window, const std::string& body, std::function<void(bool)> done);

// The memory of `root` and all its descendants, summed from their
// smaps_rollup: the proportional set size and its private anonymous part, and
// that part of the root process itself and of the WebKit web processes (the
// rest is WebKit's network process and other helpers).
struct TreeMemory {
  long pss_kb = 0;
  long pss_anon_kb = 0;
  long root_anon_kb = 0;
  long web_anon_kb = 0;
};
TreeMemory tree_memory(pid_t root);

// Who holds the memory of each process of the tree: the proportional set size
// of its mappings and their private anonymous part (copied-on-write pages of
// a library, the unnamed memory of allocators), grouped by owner (a library,
// the fonts, the engine's executable code, the unnamed anonymous memory of the
// engine's allocators and JavaScript heap, the C heap...). Keys are
// "<process> <owner>", the process being "own", "web" or "network" (any other
// helper).
struct OwnerMemory {
  long pss_kb = 0;
  long anon_kb = 0;
};
std::map<std::string, OwnerMemory> memory_by_owner(pid_t root);
int tree_size(pid_t root);

double monotonic_ms();
double percentile(std::vector<double> values, double p);  // p in 0..100, nearest rank

}  // namespace qp::bench
