/*
 * Compares the web files compiled into the program with the web build's output directory, in both
 * directions and byte for byte. Files are walked on disk and looked up in the table, then the
 * table's own paths are collected and matched against the walk. Further tests look for the
 * program's version in the scripts and pin down how exact a lookup is.
 */
#include "config/asset_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "config/app_context.hpp"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators skip no white space, so the bytes come through unchanged.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedAssets, EveryBuiltFileIsServedWithItsExactBytes) {
  const auto table = qp::config::embedded_assets();
  std::set<std::string> built;
  for (const auto& entry : fs::recursive_directory_iterator(QP_WEB_DIST)) {
    if (!entry.is_regular_file()) continue;
    // A file assets/a.js below the directory becomes "/assets/a.js", with forward slashes on every
    // platform.
    const std::string path = "/" + fs::relative(entry.path(), QP_WEB_DIST).generic_string();
    built.insert(path);
    const auto served = table.get(path);
    ASSERT_TRUE(served.has_value()) << path;
    EXPECT_EQ(*served, read_file(entry.path())) << path;
  }
  std::set<std::string> embedded;
  table.for_each([&](std::string_view path, const auto&) { embedded.emplace(path); });
  // Catches the reverse case: an embedded file that the build no longer has.
  EXPECT_EQ(embedded, built);
  // Without this, an empty directory and an empty table would agree and pass.
  EXPECT_TRUE(built.contains("/index.html"));
}

// The pages' statistics name the program's version: the build hands the
// project's version to the web build, so the pages and the program agree.
TEST(EmbeddedAssets, PagesCarryTheProgramsVersion) {
  const auto table = qp::config::embedded_assets();
  const std::string version(qp::config::kVersionText);
  std::vector<std::string> carrying;
  table.for_each([&](std::string_view path, const auto&) {
    if (!path.ends_with(".js")) return;
    const auto served = table.get(path);
    if (!served) return;
    const std::string script(served->begin(), served->end());
    // The minifier writes a string as "…", '…' or `…`.
    for (const char quote : {'"', '\'', '`'}) {
      if (script.find(quote + version + quote) != std::string::npos) carrying.emplace_back(path);
    }
  });
  EXPECT_FALSE(carrying.empty()) << "no script of the pages holds the text " << version;
}

TEST(EmbeddedAssets, LookupIsExactAndCaseSensitive) {
  const auto table = qp::config::embedded_assets();
  EXPECT_TRUE(table.get("/index.html").has_value());
  EXPECT_FALSE(table.get("/INDEX.html").has_value());
  EXPECT_FALSE(table.get("index.html").has_value());
  EXPECT_FALSE(table.get("/index.html ").has_value());
  EXPECT_FALSE(table.get("").has_value());
}

}  // namespace
