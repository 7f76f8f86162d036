// Reading a file the user can write with a limit on its size.
#include "shell/regular_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using qp::shell::FileError;
using qp::shell::read_regular_file;

TEST(RegularFile, AFileLargerThanTheLimitIsTooLarge) {
  const fs::path file = fs::temp_directory_path() / ("qp-regular-file-" + std::to_string(getpid()));
  std::ofstream(file) << "0123456789";
  struct Case {
    std::size_t limit;
    bool read;
  };
  for (const Case& c : {Case{10, true}, Case{100, true}, Case{9, false}, Case{0, false}}) {
    auto text = read_regular_file(file, c.limit);
    ASSERT_EQ(text.has_value(), c.read) << c.limit;
    if (text) {
      EXPECT_EQ(*text, "0123456789");
    } else {
      EXPECT_EQ(text.error().kind, FileError::Kind::TooLarge) << c.limit;
    }
  }
  EXPECT_EQ(read_regular_file(file).value_or(""), "0123456789") << "without a limit";
  fs::remove(file);
}

// A file whose size says nothing of what it holds (as /proc's files) is
// stopped by what is read.
TEST(RegularFile, WhatIsReadPastTheLimitIsTooLargeWhateverTheSizeSaid) {
  ASSERT_EQ(fs::file_size("/proc/self/status"), 0u);
  auto whole = read_regular_file("/proc/self/status");
  ASSERT_TRUE(whole);
  ASSERT_GT(whole->size(), 16u);
  auto limited = read_regular_file("/proc/self/status", 16);
  ASSERT_FALSE(limited);
  EXPECT_EQ(limited.error().kind, FileError::Kind::TooLarge);
}

}  // namespace
