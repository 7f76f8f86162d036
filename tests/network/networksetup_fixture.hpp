// A stand-in for networksetup: a small script in a temporary folder that
// prints what a test wants for each sub-command and records its arguments.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qp::testing {

// Writes a shell script and its canned answers into a fresh temporary folder, so that code which
// runs networksetup can be pointed at path() instead. An answer is two files, a text and an exit
// status, which the script reads anew on every run; a setter therefore changes the next run
// without touching the script. The script records its arguments before it looks at the
// sub-command, so calls() also lists runs that end in the unknown option branch. The folder goes
// with the object, so the script must not be run after that.
class NetworksetupFixture {
 public:
  NetworksetupFixture() {
    static int counter = 0;
    // The process id keeps test programs that run side by side apart, and the counter keeps
    // fixtures within one process apart; a shared folder would mix their recorded calls.
    dir_ = std::filesystem::temp_directory_path() /
           ("qp-networksetup-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(dir_);
    write("hardware",
          "Hardware Port: Ethernet\nDevice: en0\nEthernet Address: 00:11:22:33:44:55\n\n"
          "Hardware Port: Wi-Fi\nDevice: en7\nEthernet Address: 66:77:88:99:aa:bb\n\n");
    write("preferred", "Preferred networks on en7:\n\tHome\n\tCafe\n");
    write("join", "");
    for (const char* status : {"hardware.status", "preferred.status", "join.status"})
      write(status, "0");
    const std::string d = dir_.string();
    write("networksetup",
          "#!/bin/sh\n"
          "printf '%s\\n' \"$*\" >> '" +
              d +
              "/calls'\n"
              "case \"$1\" in\n"
              "  -listallhardwareports) part=hardware ;;\n"
              "  -listpreferredwirelessnetworks) part=preferred ;;\n"
              "  -setairportnetwork) part=join ;;\n"
              "  *) echo \"unknown option $1\" >&2; exit 2 ;;\n"
              "esac\n"
              "cat '" +
              d +
              "/'$part\n"
              "exit $(cat '" +
              d + "/'$part.status)\n");
    // A newly written file has no execute bit, and without it the script could not be started as a
    // program.
    std::filesystem::permissions(path(), std::filesystem::perms::owner_all);
  }
  ~NetworksetupFixture() { std::filesystem::remove_all(dir_); }
  NetworksetupFixture(const NetworksetupFixture&) = delete;
  NetworksetupFixture& operator=(const NetworksetupFixture&) = delete;

  std::string path() const { return (dir_ / "networksetup").string(); }

  void set_hardware_ports(const std::string& output, int status = 0) {
    set("hardware", output, status);
  }
  void set_preferred(const std::string& output, int status = 0) {
    set("preferred", output, status);
  }
  void set_join(const std::string& output, int status = 0) { set("join", output, status); }

  // One line per run: the arguments joined by blanks.
  std::vector<std::string> calls() const {
    // Before the first run there is no such file; the stream then fails to open and the list comes
    // back empty.
    std::ifstream in(dir_ / "calls");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  void set(const std::string& part, const std::string& output, int status) {
    write(part, output);
    write(part + ".status", std::to_string(status));
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << text;
  }

  std::filesystem::path dir_;
};

}  // namespace qp::testing
