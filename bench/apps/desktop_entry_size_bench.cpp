// What an oversize desktop entry costs the running-apps list: the first
// reading of the entries, and the first list_apps with this machine's display
// (DISPLAY), over a folder of one entry of a real size and one sparse entry of
// the given size. Each is measured in a child process of its own, which
// reports its time; its peak resident memory is the kernel's. Prints figures;
// never fails on a slow machine.
//   desktop_entry_size_bench [MiB...]   (default 0 256 1024; 0: no oversize entry)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "commands/running_apps.hpp"
#include "doubles/test_ports.hpp"
#include "platform/linux/desktop_entries.hpp"
#include "platform/linux/linux_workspace.hpp"
#include "platform/linux/stand_ins.hpp"

namespace fs = std::filesystem;
using qp::platform::linux_stand_in::DesktopEntries;

namespace {

struct Measured {
  double ms = -1;
  long peak_kib = -1;
  std::string told;
};

// `body` run in a child process: its time, what it tells, and the child's peak memory.
Measured in_child(const std::function<std::string()>& body) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    const auto start = std::chrono::steady_clock::now();
    const std::string told = body();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const std::string line = std::to_string(ms) + " " + told;
    (void)!write(ends[1], line.data(), line.size());
    _exit(0);
  }
  close(ends[1]);
  std::string line;
  char buffer[512];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) line.append(buffer, n);
  close(ends[0]);
  Measured measured;
  rusage usage{};
  int status = 0;
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) {
    measured.told = "the child did not finish";
    return measured;
  }
  measured.peak_kib = usage.ru_maxrss;
  const auto space = line.find(' ');
  if (space == std::string::npos) return measured;
  measured.ms = std::strtod(line.c_str(), nullptr);
  measured.told = line.substr(space + 1);
  return measured;
}

void print(const std::string& what, const Measured& m) {
  std::printf("%-46s %9.1f ms  peak %8.1f MiB  %s\n", what.c_str(), m.ms,
              static_cast<double>(m.peak_kib) / 1024.0, m.told.c_str());
}

// A folder of applications: one entry of a real size with its translations,
// and one named "oversize" of `mib` MiB, almost all of it a hole.
fs::path entries_folder(std::uintmax_t mib) {
  std::string name = (fs::temp_directory_path() / "qp-entry-size-XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) return {};
  const fs::path folder = name;
  {
    std::ofstream real(folder / "org.example.Real.desktop");
    real << "[Desktop Entry]\nType=Application\nName=Real\nExec=real %U\n";
    for (int i = 0; i < 100; ++i) real << "Name[x" << i << "]=Real in language " << i << "\n";
  }
  if (mib > 0) {
    const fs::path oversize = folder / "oversize.desktop";
    std::ofstream(oversize) << "[Desktop Entry]\nType=Application\nName=Oversize\nExec=big\n";
    fs::resize_file(oversize, mib << 20);
  }
  // Old times: entries changed a moment ago are read again at the next look.
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& file : fs::directory_iterator(folder)) fs::last_write_time(file, long_ago);
  fs::last_write_time(folder, long_ago);
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::uintmax_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {0, 256, 1024};
  const char* display = std::getenv("DISPLAY");
  const fs::path plain = entries_folder(0);
  std::printf("desktop entries: one of %ju B beside one oversize entry (sparse); list_apps on %s\n",
              fs::file_size(plain / "org.example.Real.desktop"),
              display != nullptr && *display != '\0' ? display : "no display (DISPLAY unset)");
  fs::remove_all(plain);
  for (std::uintmax_t mib : sizes) {
    const fs::path folder = entries_folder(mib);
    const std::string size = mib == 0 ? "no oversize entry" : std::to_string(mib) + " MiB entry";
    print("entries read, " + size, in_child([&] {
            DesktopEntries entries({folder}, "");
            const auto real = entries.match({"real", "Real", "/opt/real"});
            const auto big = entries.match({"oversize", "Oversize", "/opt/big"});
            return std::string(real ? "real entry read" : "real entry NOT read") +
                   (big ? ", oversize entry read" : ", oversize entry left out");
          }));
    print("list_apps, " + size, in_child([&] {
            qp::platform::linux_stand_in::LinuxWorkspace workspace(
                qp::platform::linux_stand_in::process_info(), DesktopEntries({folder}, ""));
            auto listed =
                qp::list_apps(qp::doubles::with_workspace(qp::platform::system_ports(), workspace));
            return listed ? std::to_string(listed->size()) + " entries listed"
                          : qp::command_error_to_json(listed.error()).dump();
          }));
    fs::remove_all(folder);
  }
  return 0;
}
