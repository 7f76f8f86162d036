// An external program for tests: a shell script in a temporary folder that
// records every argument list it is run with and answers with the output and
// exit status the test gave it (per first two arguments, per first argument,
// or by default).
//
//   FakeProgram networksetup;
//   networksetup.respond_to("-listallhardwareports", "Hardware Port: Wi-Fi\nDevice: en0\n");
//   networksetup.respond_to("-getairportpower", "Wi-Fi Power (en0): On\n");
//   ports.programs.networksetup = networksetup.path();
//   ... networksetup.calls() == {{"-listallhardwareports"}, {"-getairportpower", "en0"}}
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qp::testing {

class FakeProgram {
 public:
  FakeProgram() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qp-program-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    path_ = (dir_ / "program").string();
    std::ofstream script(path_);
    script << "#!/bin/sh\n"
           << "dir='" << dir_.string() << "'\n"
           << "{ for a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; done; printf 'end\\n'; }"
           << " >> \"$dir/calls\"\n"
           << "key=\"default\"\n"
           << "[ -n \"$1\" ] && [ -f \"$dir/status$1\" ] && key=\"$1\"\n"
           << "[ -n \"$2\" ] && [ -f \"$dir/status$1 $2\" ] && key=\"$1 $2\"\n"
           << "cat \"$dir/stdout$key\" 2>/dev/null\n"
           << "cat \"$dir/stderr$key\" >&2 2>/dev/null\n"
           << "exit \"$(cat \"$dir/status$key\" 2>/dev/null || echo 0)\"\n";
    script.close();
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
  }
  ~FakeProgram() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  FakeProgram(const FakeProgram&) = delete;
  FakeProgram& operator=(const FakeProgram&) = delete;

  const std::string& path() const { return path_; }

  // The answer to every run whose first argument has no answer of its own.
  void respond(const std::string& out, int status = 0, const std::string& err = "") {
    write_answer("default", out, status, err);
  }
  // The answer to runs whose first argument is `first_argument`.
  void respond_to(const std::string& first_argument, const std::string& out, int status = 0,
                  const std::string& err = "") {
    write_answer(first_argument, out, status, err);
  }

  // The answer to runs whose first two arguments are these (no '/' in them).
  void respond_to(const std::string& first_argument, const std::string& second_argument,
                  const std::string& out, int status, const std::string& err = "") {
    write_answer(first_argument + " " + second_argument, out, status, err);
  }

  std::vector<std::vector<std::string>> calls() const {
    std::vector<std::vector<std::string>> calls;
    std::ifstream in(dir_ / "calls");
    std::vector<std::string> current;
    for (std::string line; std::getline(in, line);) {
      if (line == "end") {
        calls.push_back(std::move(current));
        current.clear();
      } else if (line.starts_with("arg:")) {
        current.push_back(line.substr(4));
      }
    }
    return calls;
  }

 private:
  void write_answer(const std::string& key, const std::string& out, int status,
                    const std::string& err) {
    std::ofstream(dir_ / ("stdout" + key), std::ios::binary) << out;
    std::ofstream(dir_ / ("stderr" + key), std::ios::binary) << err;
    std::ofstream(dir_ / ("status" + key)) << status;
  }

  std::filesystem::path dir_;
  std::string path_;
};

}  // namespace qp::testing
