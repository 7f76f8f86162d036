/*
 * Looks up Brotli-compressed files by path and unpacks them on request, keeping no plain copy. The
 * constructor maps each path to a position in the entries, which get uses for one file, while
 * for_each walks the entries in order. The table holds only views, so the entries, their paths and
 * bytes, and the hashes must outlive it.
 */
#include "config/asset_table.hpp"

#include <brotli/decode.h>

namespace qp::config {

AssetTable::AssetTable(std::span<const EmbeddedAsset> entries,
                       std::span<const std::string_view> script_hashes)
    : entries_(entries), script_hashes_(script_hashes) {
  // emplace keeps the first of two equal paths, so get finds that one, while for_each still goes
  // through both.
  for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].path, i);
}

namespace {

std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> compressed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::vector<std::uint8_t> plain;
  std::uint8_t chunk[64 * 1024];
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // The whole input is supplied up front, so a request for more input means truncated data and
  // ends the loop as a failure.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t available_out = sizeof chunk;
    std::uint8_t* next_out = chunk;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    // next_out marks the end of what this pass wrote; at 65,536 bytes a pass at most, 150,000
    // plain bytes need at least three.
    plain.insert(plain.end(), chunk, next_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return plain;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view path) const {
  const auto it = index_.find(path);
  if (it == index_.end()) return std::nullopt;
  return decompress(entries_[it->second].compressed);
}

void AssetTable::for_each(
    const std::function<void(std::string_view, const std::vector<std::uint8_t>&)>& visit) const {
  for (const auto& entry : entries_) {
    // An entry that fails to decompress is skipped without notice to the caller.
    if (auto bytes = decompress(entry.compressed)) visit(entry.path, *bytes);
  }
}

std::vector<std::string> AssetTable::page_hashes(std::string_view /*path*/) const {
  return {script_hashes_.begin(), script_hashes_.end()};
}

}  // namespace qp::config
