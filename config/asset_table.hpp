// The embedded front end: Brotli-compressed files keyed by their path ("/index.html").
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qp::config {

struct EmbeddedAsset {
  std::string_view path;
  std::span<const std::uint8_t> compressed;
};

class AssetTable {
 public:
  explicit AssetTable(std::span<const EmbeddedAsset> entries,
                      std::span<const std::string_view> script_hashes = {});

  // The plain bytes of the entry with exactly this path, decompressed afresh.
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const;
  void for_each(const std::function<void(std::string_view path,
                                         const std::vector<std::uint8_t>& bytes)>& visit) const;
  // Content-security sources ("'sha256-…'") that apply to the page at `path`.
  std::vector<std::string> page_hashes(std::string_view path) const;

 private:
  std::span<const EmbeddedAsset> entries_;
  std::span<const std::string_view> script_hashes_;
  std::unordered_map<std::string_view, std::size_t> index_;
};

// The table generated from the web build at compile time.
AssetTable embedded_assets();

}  // namespace qp::config
