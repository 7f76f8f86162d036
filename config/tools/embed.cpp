// Build-time generator: turns files into C++ sources.
//   embed assets <dist-dir> <out.cpp>    the Brotli-compressed asset table
//   embed blob <symbol> <file> <out.cpp> one file as a byte array
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> compress(const std::vector<unsigned char>& plain) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) size = plain.size() + 1024;
  std::vector<unsigned char> out(size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             plain.size(), plain.data(), &size, out.data())) {
    std::cerr << "embed: brotli compression failed\n";
    std::exit(1);
  }
  out.resize(size);
  return out;
}

void write_bytes(std::ostream& out, const std::vector<unsigned char>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << static_cast<unsigned>(bytes[i]) << ',';
    if (i % 24 == 23) out << '\n';
  }
}

// Writes only when the content changed, so dependants rebuild only then.
void write_if_changed(const fs::path& path, const std::string& content) {
  if (fs::exists(path)) {
    const auto old = read_file(path);
    if (std::string(old.begin(), old.end()) == content) return;
  }
  std::ofstream(path, std::ios::binary) << content;
}

std::string cpp_string(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

int embed_assets(const fs::path& dist, const fs::path& out_path) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dist))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::ranges::sort(files);
  if (files.empty()) {
    std::cerr << "embed: no files in " << dist << "\n";
    return 1;
  }
  std::ostringstream out;
  out << "// Generated from the web build; do not edit.\n"
         "#include \"config/asset_table.hpp\"\n\n"
         "namespace qp::config {\nnamespace {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "const std::uint8_t asset_" << i << "[] = {\n";
    write_bytes(out, compress(read_file(files[i])));
    out << "};\n";
  }
  out << "const EmbeddedAsset entries[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string path = "/" + fs::relative(files[i], dist).generic_string();
    out << "  {" << cpp_string(path) << ", asset_" << i << "},\n";
  }
  out << "};\n}  // namespace\n\n"
         "AssetTable embedded_assets() { return AssetTable(entries); }\n\n"
         "}  // namespace qp::config\n";
  write_if_changed(out_path, out.str());
  return 0;
}

int embed_blob(const std::string& symbol, const fs::path& file, const fs::path& out_path) {
  if (!fs::exists(file)) {
    std::cerr << "embed: missing " << file << "\n";
    return 1;
  }
  std::ostringstream out;
  out << "// Generated from " << file.filename().string() << "; do not edit.\n"
      << "#include <cstdint>\n#include <span>\n\nnamespace qp::embedded {\nnamespace {\n"
      << "const std::uint8_t " << symbol << "_bytes[] = {\n";
  write_bytes(out, read_file(file));
  // Named after the symbol: the library compiles its blobs in one unit.
  out << "0};\n}  // namespace\n"
      << "extern const std::span<const std::uint8_t> " << symbol << "(" << symbol
      << "_bytes, sizeof " << symbol << "_bytes - 1);\n"
      << "}  // namespace qp::embedded\n";
  write_if_changed(out_path, out.str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "assets") return embed_assets(args[1], args[2]);
  if (args.size() == 4 && args[0] == "blob") return embed_blob(args[1], args[2], args[3]);
  std::cerr << "usage: embed assets <dist> <out.cpp> | embed blob <symbol> <file> <out.cpp>\n";
  return 2;
}
